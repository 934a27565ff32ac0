// Faults that the control socket arms for the next exchanges: a forced confirmation code for
// an instruction, a damaged or missing answer, an upload stream that stops.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vmodule {

enum class AnswerFault { None, Noise, Checksum, Identifier, Drop };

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

    std::string Describe() const;

  private:
    struct Failure {
        uint8_t code;
        int count;
    };
    std::map<uint8_t, Failure> failures_;
    AnswerFault answer_ = AnswerFault::None;
    std::optional<int> stall_;
};

} // namespace vmodule
