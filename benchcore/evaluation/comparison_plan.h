// Which samples are compared: every usable sample of a finger against every later usable sample
// of the same finger (genuine), and the first usable sample of each finger against the first
// usable sample of every later finger (impostor). With all S samples of F fingers usable that is
// F*S*(S-1)/2 genuine and F*(F-1)/2 impostor pairs.
#pragma once

#include "evaluation/sample_folder.h"

#include <vector>

namespace benchcore::evaluation {

enum class PairKind { Genuine, Impostor };

struct SamplePair {
    PairKind kind = PairKind::Genuine;
    int first = 0;  // index into SampleFolder::samples
    int second = 0; // a later sample
};

// usable[i] tells whether sample i has a template. The order keeps `first` the same over runs of
// pairs, so that the module's first character buffer is loaded once per run.
std::vector<SamplePair> PlanComparisons(const SampleFolder &folder,
                                        const std::vector<bool> &usable);

} // namespace benchcore::evaluation
