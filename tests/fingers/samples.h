// Shared test samples: presses and their features, made once per test program.
#pragma once

#include "fingers.h"

#include <map>
#include <utility>

namespace fingers_test {

inline const fingers::Features &FeaturesOf(uint32_t finger, uint32_t press) {
    static std::map<std::pair<uint32_t, uint32_t>, fingers::Features> made;
    auto [it, fresh] = made.try_emplace({finger, press});
    if (fresh) {
        int code = fingers::Extract(fingers::RenderPress(finger, press), it->second);
        if (code != fingers::kCodeOk)
            it->second.count = -code; // shows up in any check
    }
    return it->second;
}

} // namespace fingers_test
