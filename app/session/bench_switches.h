// The keyboard switches that operations read while they run: Ctrl+5 counts continuous searches,
// Ctrl+8 turns every uploaded image upside down, Ctrl+9 numbers continuous captures. Set on the
// dialog's thread, read by workers; they last as long as the session and are not saved.
#pragma once

#include <atomic>

namespace pb {

struct BenchSwitches {
    std::atomic<bool> ConSearchCounting{false};
    std::atomic<bool> ImageFlipCorrection{false};
    std::atomic<bool> ConCaptureCounting{false};
};

} // namespace pb
