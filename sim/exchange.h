// Between the links and the module: takes the packets a link received, applies the address,
// the checksum rule and the armed faults, runs the instruction and returns what the link sends.
#pragma once

#include <cstdint>
#include <vector>

#include "faults.h"
#include "frame.h"
#include "module.h"

namespace vmodule {

struct Reply {
    std::vector<uint8_t> bytes;  // encoded frames to send: the answer, then a serial stream
    std::vector<uint8_t> raw;    // USB/UDisk: the raw block the next reads return
    bool pad_raw = false;        // USB: a longer read gets zeros after the block
    size_t raw_limit = SIZE_MAX; // USB: the block stops here (a stalled upload)
    Transfer download = Transfer::None;
    uint8_t download_buffer = 0;
    size_t download_size = 0;
    bool drop = false;   // close the link instead of answering
    bool silent = false; // the command was taken but nothing goes back (a lost or held answer)
};

class Exchange {
  public:
    Exchange(Module &module, Faults &faults) : module_(module), faults_(faults) {}

    // A frame arrived (status Ok or BadChecksum). Frames for other addresses, and packets
    // other than commands, give an empty reply.
    Reply OnPacket(const Packet &packet, ParseStatus status, LinkKind link, Clock::time_point now);
    // A download stream or block ended; a serial firmware burn answers now.
    Reply OnDownloadEnd(Transfer kind, uint8_t buffer, const std::vector<uint8_t> &data,
                        bool intact, uint8_t bad_code, LinkKind link);

    // A command that `arm ... hold` holds waits here: Holding() is true for its link until
    // `release`; then ReleaseDue() turns true and TakeReleased() carries it out.
    bool Holding(LinkKind link) const { return held_ && held_->link == link; }
    bool ReleaseDue(LinkKind link) const { return Holding(link) && faults_.ReleaseRequested(); }
    // A read that waits for the held command's answer (its length), or none: shown by `status`.
    void NoteWaitingRead(std::optional<size_t> wanted) { faults_.NoteWaitingRead(wanted); }
    Reply TakeReleased(Clock::time_point now);

    Module &module() { return module_; }

  private:
    struct Held {
        Packet packet;
        ParseStatus status;
        LinkKind link;
    };
    Reply Carry(const Packet &packet, ParseStatus status, LinkKind link, Clock::time_point now,
                const std::optional<ArmedFault> &armed);
    Reply Execute(const Packet &packet, ParseStatus status, LinkKind link, Clock::time_point now,
                  std::optional<uint8_t> forced);
    void AddAnswer(uint8_t code, const std::vector<uint8_t> &values, Reply &reply);
    void AddStream(const std::vector<uint8_t> &data, Reply &reply);

    Module &module_;
    Faults &faults_;
    // Armed for the command being carried out; they go before the faults set for "the next".
    std::optional<AnswerFault> armed_answer_;
    std::optional<int> armed_stall_;
    std::optional<Held> held_;
};

} // namespace vmodule
