// FNV-1a, 64 bits: a short fingerprint of bytes that lets a test compare what the module holds
// with what it was sent, without reading it back.
#pragma once

#include <cstdint>
#include <span>

namespace vmodule {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

inline uint64_t Fnv1a64(std::span<const uint8_t> data, uint64_t hash = kFnvOffset) {
    for (uint8_t byte : data) {
        hash ^= byte;
        hash *= kFnvPrime;
    }
    return hash;
}

} // namespace vmodule
