// Building blocks of the module's answers, shared by the files that carry out the instructions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "module.h"

namespace vmodule::answers {

inline void Put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void Put32(std::vector<uint8_t> &out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

inline uint32_t Get16(std::span<const uint8_t> p, size_t at) {
    return (uint32_t{p[at]} << 8) | p[at + 1];
}

inline Result Answer(uint8_t code) {
    Result r;
    r.code = code;
    return r;
}

inline Result Answer(uint8_t code, std::vector<uint8_t> values) {
    Result r;
    r.code = code;
    r.values = std::move(values);
    return r;
}

// Answer with a 2-byte page/count value.
inline Result Answer16(uint8_t code, uint32_t value) {
    std::vector<uint8_t> v;
    Put16(v, value);
    return Answer(code, std::move(v));
}

inline Result SearchAnswer(uint8_t code, uint32_t page, int score) {
    std::vector<uint8_t> v;
    Put16(v, page);
    Put16(v, static_cast<uint32_t>(score < 0 ? 0 : score > 0xFFFF ? 0xFFFF : score));
    return Answer(code, std::move(v));
}

} // namespace vmodule::answers
