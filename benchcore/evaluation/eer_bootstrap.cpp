/*
 * Estimates a 95 % interval for the equal error rate by resampling whole fingers with replacement,
 * so that the scores of one finger stay together. Scores are first reduced to counts per finger
 * over one sorted list of distinct values; a resample then only adds counts, without sorting
 * scores again, and percentiles of the resulting rates give the bounds.
 */
#include "evaluation/eer_bootstrap.h"

#include "evaluation/error_rates.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace benchcore::evaluation {

namespace {

constexpr double kLowerPercentile = 0.025, kUpperPercentile = 0.975;

// One finger's scores as (index of the score among all distinct scores, count) pairs.
struct SparseCounts {
    std::vector<std::pair<size_t, uint64_t>> genuine, impostor;
};

// `scores` must be sorted, distinct and contain every value of `list`, or the index is wrong. With
// scores {3, 5, 9}, the list {5, 3, 5} gives (0, 1) and (1, 2).
void AddSparse(const std::vector<int> &list, const std::vector<int> &scores,
               std::vector<std::pair<size_t, uint64_t>> &out) {
    std::vector<int> sorted(list);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i])
            ++j;
        const size_t index = static_cast<size_t>(
            std::lower_bound(scores.begin(), scores.end(), sorted[i]) - scores.begin());
        out.push_back({index, j - i});
        i = j;
    }
}

// A uniform draw in [0, n) from 64 random bits, the same on every platform (the standard
// distributions are not).
size_t Draw(std::mt19937_64 &generator, size_t n) {
    // The high half of the 128-bit product scales the draw to n: 2^63 with n = 10 gives 5.
    return static_cast<size_t>((static_cast<unsigned __int128>(generator()) * n) >> 64);
}

} // namespace

BootstrapInterval BootstrapEer(const std::vector<FingerScores> &fingers, int resamples,
                               uint64_t seed) {
    BootstrapInterval interval;
    interval.seed = seed;
    if (fingers.size() < 2 || resamples <= 0)
        return interval;
    std::vector<int> scores;
    for (const FingerScores &f : fingers) {
        scores.insert(scores.end(), f.genuine.begin(), f.genuine.end());
        scores.insert(scores.end(), f.impostor.begin(), f.impostor.end());
    }
    std::sort(scores.begin(), scores.end());
    scores.erase(std::unique(scores.begin(), scores.end()), scores.end());
    std::vector<SparseCounts> sparse(fingers.size());
    for (size_t f = 0; f < fingers.size(); ++f) {
        AddSparse(fingers[f].genuine, scores, sparse[f].genuine);
        AddSparse(fingers[f].impostor, scores, sparse[f].impostor);
    }

    std::mt19937_64 generator(seed);
    std::vector<double> eers;
    // Both run parallel to `scores`: entry k counts the score scores[k].
    std::vector<uint64_t> genuine(scores.size()), impostor(scores.size());
    for (int r = 0; r < resamples; ++r) {
        std::fill(genuine.begin(), genuine.end(), 0);
        std::fill(impostor.begin(), impostor.end(), 0);
        uint64_t g = 0, i = 0;
        // As many draws as there are fingers; one drawn twice adds its counts twice, another may
        // be left out.
        for (size_t n = 0; n < fingers.size(); ++n) {
            const SparseCounts &drawn = sparse[Draw(generator, fingers.size())];
            for (const auto &[index, count] : drawn.genuine) {
                genuine[index] += count;
                g += count;
            }
            for (const auto &[index, count] : drawn.impostor) {
                impostor[index] += count;
                i += count;
            }
        }
        // A resample without one of the two kinds has no EER; it is left out.
        if (g > 0 && i > 0)
            eers.push_back(EqualErrorRateFromCounts(scores, genuine, impostor));
    }
    if (eers.empty())
        return interval;
    std::sort(eers.begin(), eers.end());
    const auto at = [&](double percentile) {
        // Nearest rank in the sorted rates: with 1000 of them, 0.025 * 999 = 24.975 takes index 25
        // and 0.975 takes 974.
        const double position = percentile * double(eers.size() - 1);
        return eers[static_cast<size_t>(std::lround(position))];
    };
    interval.defined = true;
    // The resamples that had an EER, which can be fewer than were asked for.
    interval.resamples = static_cast<int>(eers.size());
    interval.low = at(kLowerPercentile);
    interval.high = at(kUpperPercentile);
    return interval;
}

} // namespace benchcore::evaluation
