/*
 * Builds and reads module frames as plain byte vectors for the scripted peers and the tests.
 * Answer puts the confirmation code before the values and hands the rest to Frame, and Parse
 * undoes what Frame does. Both sum from byte 6, the identifier, up to the checksum. Nothing here
 * keeps state.
 */
#include "frames.h"

namespace peers {

Bytes Frame(uint8_t id, const Bytes &payload, uint32_t address) {
    Bytes f = {0xEF,
               0x01,
               uint8_t(address >> 24),
               uint8_t(address >> 16),
               uint8_t(address >> 8),
               uint8_t(address)};
    const size_t length = payload.size() + 2;
    f.push_back(id);
    f.push_back(uint8_t(length >> 8));
    f.push_back(uint8_t(length));
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (size_t i = 6; i < f.size(); ++i)
        sum += f[i];
    f.push_back(uint8_t(sum >> 8));
    f.push_back(uint8_t(sum));
    return f;
}

Bytes Answer(uint8_t code, const Bytes &values, uint32_t address) {
    Bytes payload = {code};
    payload.insert(payload.end(), values.begin(), values.end());
    return Frame(0x07, payload, address);
}

std::optional<ParsedFrame> Parse(const Bytes &b) {
    // Eleven bytes is a frame with an empty payload: nine of header and two of checksum.
    if (b.size() < 11 || b[0] != 0xEF || b[1] != 0x01)
        return std::nullopt;
    const size_t length = size_t(b[7]) << 8 | b[8];
    // A length below 2 has no room for the checksum and would make the payload's end precede its
    // start.
    if (length < 2 || b.size() < 9 + length)
        return std::nullopt;
    unsigned sum = 0;
    for (size_t i = 6; i < 9 + length - 2; ++i)
        sum += b[i];
    if (uint16_t(sum) != (b[9 + length - 2] << 8 | b[9 + length - 1]))
        return std::nullopt;
    ParsedFrame f;
    f.address = uint32_t(b[2]) << 24 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 8 | b[5];
    f.id = b[6];
    f.payload.assign(b.begin() + 9, b.begin() + 9 + long(length) - 2);
    // raw stops at the frame's end even when more bytes follow, so a caller can remove exactly
    // raw.size() bytes and parse again.
    f.raw.assign(b.begin(), b.begin() + 9 + long(length));
    return f;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Repeat(uint8_t value, size_t count) {
    return Bytes(count, value);
}

} // namespace peers
