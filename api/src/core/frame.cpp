/*
 * Packs identifier, length and payload into a body, then wraps that body in header, address and
 * checksum. All multi-byte fields are stored high byte first.
 */
#include "core/frame.h"

#include <cstring>

namespace vantor {

void Body::clear() {
    std::memset(bytes, 0, sizeof bytes);
}

bool MakeBody(uint8_t id, const uint8_t *payload, int length, Body &body) {
    if (id != kIdCommand && id != kIdData && id != kIdLastData)
        return false;
    if (length < 0 || length > kMaxPayload || (length > 0 && payload == nullptr))
        return false;
    body.bytes[0] = id;
    // The length field counts the payload plus the two checksum bytes: a payload of 300 gives 302,
    // stored as 01 2E.
    body.bytes[1] = static_cast<uint8_t>((length + 2) >> 8);
    body.bytes[2] = static_cast<uint8_t>(length + 2);
    if (length > 0)
        std::memcpy(body.bytes + 3, payload, static_cast<size_t>(length));
    return true;
}

uint16_t Checksum(const uint8_t *bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

bool EncodeFrame(uint32_t address, const Body &body, uint8_t (&frame)[kMaxFrame],
                 int *frameLength) {
    const int bodySize = body.size();
    const int total = 6 + bodySize + 2;
    // A length field below 2 would mean a negative payload length; a cleared body (0) is refused
    // here. A 339-byte payload makes a 342-byte body and exactly 350 in total.
    if (body.lengthField() < 2 || total > kMaxFrame)
        return false;
    frame[0] = 0xEF;
    frame[1] = 0x01;
    frame[2] = static_cast<uint8_t>(address >> 24);
    frame[3] = static_cast<uint8_t>(address >> 16);
    frame[4] = static_cast<uint8_t>(address >> 8);
    frame[5] = static_cast<uint8_t>(address);
    std::memcpy(frame + 6, body.bytes, static_cast<size_t>(bodySize));
    const uint16_t sum = Checksum(body.bytes, bodySize);
    frame[6 + bodySize] = static_cast<uint8_t>(sum >> 8);
    frame[7 + bodySize] = static_cast<uint8_t>(sum);
    *frameLength = total;
    return true;
}

} // namespace vantor
