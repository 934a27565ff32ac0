// A 95 % interval for the EER from a subsets bootstrap over fingers: comparisons of one finger
// are not independent of each other (they share its samples), so whole fingers are drawn, F of
// them with replacement from the F fingers, and the EER is computed from the comparisons of the
// fingers drawn. Each comparison belongs to the finger of its first sample. The interval runs
// from the 2.5th to the 97.5th percentile of the resampled EERs. The generator is seeded, so a
// run with the same seed gives the same interval.
#pragma once

#include <cstdint>
#include <vector>

namespace benchcore::evaluation {

constexpr int kDefaultResamples = 1000;
constexpr uint64_t kDefaultBootstrapSeed = 1;

struct FingerScores {
    std::vector<int> genuine, impostor;
};

struct BootstrapInterval {
    bool defined = false; // false with fewer than two fingers or no resample
    double low = 0, high = 0;
    int resamples = 0;
    uint64_t seed = 0;
};

BootstrapInterval BootstrapEer(const std::vector<FingerScores> &fingers, int resamples,
                               uint64_t seed);

} // namespace benchcore::evaluation
