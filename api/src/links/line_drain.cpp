/*
 * Computes a wait limit from queue length and line rate.
 */
#include "links/line_drain.h"

#include <algorithm>
#include <cstdint>

namespace vantor {

int DrainWaitMs(int queued, int baud) {
    if (baud <= 0)
        baud = 9600;
    const int64_t bytes = std::max(queued, kAssumedOutputQueue);
    // Adding baud - 1 rounds up. The product needs 64 bits: 200000 queued bytes already exceed the
    // int range.
    const int64_t drainMs = (bytes * kBitsPerByte * 1000 + baud - 1) / baud;
    return static_cast<int>(std::min<int64_t>(drainMs + kDrainMarginMs, INT32_MAX));
}

} // namespace vantor
