/*
 * Groups the planned samples by finger and derives both pair counts from the group sizes alone,
 * matching what ForEach visits.
 */
#include "evaluation/comparison_plan.h"

namespace benchcore::evaluation {

ComparisonPlan::ComparisonPlan(const SampleFolder &folder, const std::vector<bool> &planned,
                               ImpostorSet impostors)
    : impostors_(impostors) {
    long long current = 0;
    for (int i = 0; i < static_cast<int>(folder.samples.size()); ++i) {
        if (i >= static_cast<int>(planned.size()) || !planned[i])
            continue;
        // Only the latest group is compared, so a finger's samples must be adjacent in the folder.
        if (fingers_.empty() || folder.samples[i].finger != current) {
            fingers_.emplace_back();
            current = folder.samples[i].finger;
        }
        fingers_.back().push_back(i);
    }
    uint64_t samplesBefore = 0;
    for (size_t f = 0; f < fingers_.size(); ++f) {
        const uint64_t s = fingers_[f].size();
        genuine_ += s * (s - 1) / 2;
        // Groups of 2 and 3 samples give 2*3 = 6 pairs, or 1 with first samples.
        impostor_ += impostors == ImpostorSet::AllSamples ? samplesBefore * s : f;
        samplesBefore += s;
    }
}

} // namespace benchcore::evaluation
