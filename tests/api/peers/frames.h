// Test-side frame helpers, written apart from the library so that a misreading there is not
// repeated here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace peers {

using Bytes = std::vector<uint8_t>;

// EF 01, address, identifier, length, payload, checksum.
Bytes Frame(uint8_t id, const Bytes &payload, uint32_t address = 0xFFFFFFFF);
// An answer frame (identifier 07) with a confirmation code and return values.
Bytes Answer(uint8_t code, const Bytes &values = {}, uint32_t address = 0xFFFFFFFF);

struct ParsedFrame {
    uint32_t address;
    uint8_t id;
    Bytes payload;
    Bytes raw;
};

// Parses a complete frame at the start of `bytes` (checksum checked); nullopt otherwise.
std::optional<ParsedFrame> Parse(const Bytes &bytes);

Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Repeat(uint8_t value, size_t count);

} // namespace peers
