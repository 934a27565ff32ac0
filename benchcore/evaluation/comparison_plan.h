// Which samples are compared. Genuine: every planned sample of a finger against every later
// planned sample of the same finger. Impostor, as the verification competitions take it: the
// first planned sample of each finger against the first planned sample of every later finger;
// or, with ImpostorSet::AllSamples, every planned sample against every sample of every later
// finger. With all S samples of F fingers planned that is F*S*(S-1)/2 genuine and F*(F-1)/2
// (first samples) or F*(F-1)/2*S*S (all samples) impostor pairs.
//
// Pairs are generated one at a time, never stored: a large folder plans far more pairs than
// memory holds. Counts are 64-bit.
#pragma once

#include "evaluation/sample_folder.h"

#include <cstdint>
#include <vector>

namespace benchcore::evaluation {

enum class PairKind { Genuine, Impostor };
enum class ImpostorSet { FirstSamples, AllSamples };

struct SamplePair {
    PairKind kind = PairKind::Genuine;
    int first = 0;  // index into SampleFolder::samples
    int second = 0; // a later sample
};

class ComparisonPlan {
  public:
    // planned[i] tells whether sample i takes part (its image reached the module).
    ComparisonPlan(const SampleFolder &folder, const std::vector<bool> &planned,
                   ImpostorSet impostors);

    uint64_t GenuineCount() const { return genuine_; }
    uint64_t ImpostorCount() const { return impostor_; }
    uint64_t Count() const { return genuine_ + impostor_; }

    // Calls visit(pair) for every pair, genuine first; stops early when visit returns false.
    // The order keeps `first` the same over runs of pairs, so that the module's first
    // character buffer is loaded once per run.
    template <typename Visit> bool ForEach(Visit visit) const {
        for (const std::vector<int> &finger : fingers_)
            for (size_t a = 0; a < finger.size(); ++a)
                for (size_t b = a + 1; b < finger.size(); ++b)
                    if (!visit(SamplePair{PairKind::Genuine, finger[a], finger[b]}))
                        return false;
        for (size_t f = 0; f < fingers_.size(); ++f) {
            const size_t firstSamples =
                impostors_ == ImpostorSet::AllSamples ? fingers_[f].size() : 1;
            for (size_t a = 0; a < firstSamples; ++a)
                for (size_t g = f + 1; g < fingers_.size(); ++g) {
                    const size_t secondSamples =
                        impostors_ == ImpostorSet::AllSamples ? fingers_[g].size() : 1;
                    for (size_t b = 0; b < secondSamples; ++b)
                        if (!visit(SamplePair{PairKind::Impostor, fingers_[f][a], fingers_[g][b]}))
                            return false;
                }
        }
        return true;
    }

  private:
    ImpostorSet impostors_;
    std::vector<std::vector<int>> fingers_; // planned samples by finger, in folder order
    uint64_t genuine_ = 0, impostor_ = 0;
};

// The most comparisons one run makes; a folder that would need more is refused before the run
// (at the pace of a virtual USB module, about eight hours of comparisons).
constexpr uint64_t kMaxComparisons = 2'000'000;

} // namespace benchcore::evaluation
