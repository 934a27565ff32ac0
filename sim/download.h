// A data stream or block that the module is taking in (template, image or firmware).
#pragma once

#include <cstdint>
#include <vector>

#include "module.h"

namespace vmodule {

struct Download {
    Transfer kind = Transfer::None;
    uint8_t buffer = 0;
    size_t limit = 0; // bytes kept at most; one more marks an over-long stream
    std::vector<uint8_t> data;
    bool intact = true;       // no damaged or foreign packet on the way
    uint8_t bad_code = 0;     // burn: what went wrong first
    Clock::time_point last{}; // when the last piece arrived

    bool Active() const { return kind != Transfer::None; }
    // Appends bytes, keeping at most limit + 1 of them.
    void Append(std::span<const uint8_t> bytes) {
        const size_t room = limit + 1 - std::min(data.size(), limit + 1);
        data.insert(data.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
    }
    bool Overlong() const { return data.size() > limit; }
};

} // namespace vmodule
