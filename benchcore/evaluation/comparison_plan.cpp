/*
 * Groups the usable samples by finger, then turns the groups into index pairs, with the genuine
 * pairs placed before the impostor ones. It works on its arguments alone and keeps no state. A
 * group is opened only when a sample is about to enter it, so front() is valid in the impostor
 * loop.
 */
#include "evaluation/comparison_plan.h"

namespace benchcore::evaluation {

std::vector<SamplePair> PlanComparisons(const SampleFolder &folder,
                                        const std::vector<bool> &usable) {
    // Usable samples grouped by finger, in folder order (finger, then sample index).
    std::vector<std::vector<int>> fingers;
    long long current = 0;
    for (int i = 0; i < static_cast<int>(folder.samples.size()); ++i) {
        if (i >= static_cast<int>(usable.size()) || !usable[i])
            continue;
        // The empty() test opens the first group even for finger 0, the initial value of current.
        if (fingers.empty() || folder.samples[i].finger != current) {
            fingers.emplace_back();
            current = folder.samples[i].finger;
        }
        fingers.back().push_back(i);
    }
    std::vector<SamplePair> pairs;
    for (const std::vector<int> &finger : fingers)
        for (size_t a = 0; a < finger.size(); ++a)
            for (size_t b = a + 1; b < finger.size(); ++b)
                pairs.push_back({PairKind::Genuine, finger[a], finger[b]});
    for (size_t f = 0; f < fingers.size(); ++f)
        for (size_t g = f + 1; g < fingers.size(); ++g)
            pairs.push_back({PairKind::Impostor, fingers[f].front(), fingers[g].front()});
    return pairs;
}

} // namespace benchcore::evaluation
