// Faults that the control socket arms for the next exchanges: a forced confirmation code for
// an instruction, a damaged or missing answer, an upload stream that stops; and one fault armed
// for the Nth command frame from now, whatever its instruction, so that a test can walk an
// operation made of many commands and hit each of them in turn.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vmodule {

enum class AnswerFault { None, Noise, Checksum, Identifier, Drop };

// What happens to the command an `arm` counts down to.
struct ArmedFault {
    enum class Kind {
        Answer, // its answer is damaged or dropped (`answer`)
        Stall,  // its upload stops after `count` packets
        Fail,   // it answers `code` and does nothing
        Lost,   // it is carried out, but no answer goes back
        Hold,   // it waits unanswered until `release`, then is carried out
    };
    Kind kind = Kind::Answer;
    AnswerFault answer = AnswerFault::None;
    int count = 0;
    uint8_t code = 0;
};

class Faults {
  public:
    // The next `count` commands with `instruction` answer `code` and do nothing else.
    void Fail(uint8_t instruction, uint8_t code, int count) {
        failures_[instruction] = {code, count};
    }
    std::optional<uint8_t> TakeFailure(uint8_t instruction);

    void SetAnswerFault(AnswerFault fault) { answer_ = fault; }
    AnswerFault TakeAnswerFault();

    // The next upload stream stops after `packets` data packets.
    void Stall(int packets) { stall_ = packets; }
    std::optional<int> TakeStall();

    // The `nth` command frame from now (1 = the next one) gets `fault`; replaces an earlier arm.
    void Arm(uint64_t nth, ArmedFault fault) { armed_ = {nth, fault}; }
    void Disarm() { armed_.reset(); }
    // Counts one command frame for this module; returns the armed fault when it is its turn.
    std::optional<ArmedFault> CountCommand();

    // A held command: the exchange marks it; `release` lets it go.
    void MarkHeld(uint8_t instruction) { held_ = instruction; }
    bool Held() const { return held_.has_value(); }
    bool Release();
    bool ReleaseRequested() const { return release_; }
    void ClearHeld() {
        held_.reset();
        release_ = false;
    }

    // A USB or UDisk read of the held command's answer that waits (its length), for `status`.
    void NoteWaitingRead(std::optional<size_t> wanted) { waiting_read_ = wanted; }

    std::string Describe() const;

  private:
    struct Failure {
        uint8_t code;
        int count;
    };
    std::map<uint8_t, Failure> failures_;
    AnswerFault answer_ = AnswerFault::None;
    std::optional<int> stall_;
    std::optional<size_t> waiting_read_;
    struct Armed {
        uint64_t left; // command frames until the armed one, counting it
        ArmedFault fault;
    };
    std::optional<Armed> armed_;
    uint64_t commands_ = 0; // command frames for this module since the start
    std::optional<uint8_t> held_;
    bool release_ = false;
};

} // namespace vmodule
