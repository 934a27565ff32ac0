// The packet frame: EF 01, 4-byte address, identifier, 2-byte length, payload, 2-byte checksum.
// Inside the library a packet is handled as its body (identifier, length, payload) in a fixed
// 350-byte buffer; these pure functions build bodies and turn them into frames.
#pragma once

#include <cstdint>

namespace vantor {

constexpr int kMaxFrame = 350;
constexpr int kBodyBufferSize = 350;
constexpr int kMaxPayload = kMaxFrame - 11; // header 2, address 4, id 1, length 2, checksum 2
// Where the identifier sits in a frame: after the header and the address.
constexpr int kIdentifierOffset = 6;

enum PacketId : uint8_t {
    kIdCommand = 0x01,
    kIdData = 0x02,
    kIdAnswer = 0x07,
    kIdLastData = 0x08,
};

// A body buffer: byte 0 identifier, bytes 1-2 length (payload + 2), bytes 3.. payload.
struct Body {
    uint8_t bytes[kBodyBufferSize];

    void clear();
    uint8_t id() const { return bytes[0]; }
    int lengthField() const { return bytes[1] << 8 | bytes[2]; }
    int payloadLength() const { return lengthField() - 2; }
    const uint8_t *payload() const { return bytes + 3; }
    // Bytes of the body: identifier, two length bytes and the payload.
    int size() const { return 3 + payloadLength(); }
};

// Fills `body` with identifier `id` (01, 02 or 08 only) and `length` payload bytes (0..339).
bool MakeBody(uint8_t id, const uint8_t *payload, int length, Body &body);

// Low 16 bits of the byte sum: the frame checksum over identifier, length and payload.
uint16_t Checksum(const uint8_t *bytes, int count);

// Writes the frame of `body` for `address` into `frame`; false (nothing usable) when the frame
// would be longer than 350 bytes.
bool EncodeFrame(uint32_t address, const Body &body, uint8_t (&frame)[kMaxFrame], int *frameLength);

} // namespace vantor
