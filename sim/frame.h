// Packet frames of the module's serial and USB protocol: EF 01, address, identifier, length,
// payload, 16-bit checksum; all numbers big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vmodule {

constexpr size_t kMaxFrame = 350;     // no frame is longer
constexpr size_t kFrameOverhead = 11; // header 2, address 4, identifier 1, length 2, checksum 2
constexpr size_t kMaxPayload = kMaxFrame - kFrameOverhead;

enum PacketId : uint8_t { kCommand = 0x01, kData = 0x02, kAnswer = 0x07, kLastData = 0x08 };

struct Packet {
    uint32_t address = 0;
    uint8_t id = 0;
    std::vector<uint8_t> payload;
};

// Low 16 bits of the sum of identifier, both length bytes and the payload.
uint16_t Checksum(uint8_t id, std::span<const uint8_t> payload);

// Appends the frame of one packet to `out`. The payload must not exceed kMaxPayload.
void EncodeFrame(uint32_t address, uint8_t id, std::span<const uint8_t> payload,
                 std::vector<uint8_t> &out);

enum class ParseStatus {
    Ok,          // one whole, valid frame
    Incomplete,  // a valid beginning; more bytes are needed
    BadChecksum, // framing is sound but the checksum is wrong (packet is still filled)
    Malformed,   // no header, a length below 2, or a frame longer than kMaxFrame
};

// Parses a frame at the start of `bytes`. On Ok and BadChecksum, `packet` is filled and
// `used` is the frame length; on Malformed `used` is 1 (skip one byte and look again).
ParseStatus ParseFrame(std::span<const uint8_t> bytes, Packet &packet, size_t &used);

// Finds frames in a byte stream that arrives in pieces (the serial line): skips noise before
// EF 01 and drops frames whose length field cannot be right.
class FrameScanner {
  public:
    // Appends bytes; call Next until it returns false to take out the frames.
    void Feed(std::span<const uint8_t> bytes);
    // Takes the next complete frame. `status` is Ok or BadChecksum.
    bool Next(Packet &packet, ParseStatus &status);
    // Forgets a partial frame (after a long pause in the middle of it).
    void Reset() { buffer_.clear(); }
    // Gives up the partial frame at the start but keeps its bytes: frames that begin inside
    // it are still found.
    void SkipFrameStart() {
        if (!buffer_.empty())
            buffer_.erase(buffer_.begin());
    }
    bool Partial() const { return !buffer_.empty(); }

  private:
    std::vector<uint8_t> buffer_;
};

} // namespace vmodule
