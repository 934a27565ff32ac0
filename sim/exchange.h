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
    bool drop = false; // close the link instead of answering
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

    Module &module() { return module_; }

  private:
    void AddAnswer(uint8_t code, const std::vector<uint8_t> &values, Reply &reply);
    void AddStream(const std::vector<uint8_t> &data, Reply &reply);

    Module &module_;
    Faults &faults_;
};

} // namespace vmodule
