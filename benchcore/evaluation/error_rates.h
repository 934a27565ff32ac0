// Error rates of a matcher from its genuine and impostor scores. A comparison is accepted when its
// score is at least the threshold t:
//   FMR(t)  = impostor scores >= t / impostor comparisons   (false match rate)
//   FNMR(t) = genuine scores  <  t / genuine comparisons    (false non-match rate)
// Both are step functions of t that change only at score values, so the curve is given at every
// distinct score and one past the highest; every other threshold equals the next one given.
#pragma once

#include <vector>

namespace benchcore::evaluation {

struct RatePoint {
    int threshold = 0;
    double fmr = 0;
    double fnmr = 0;
};

struct ErrorRates {
    // False when either list is empty: then no rate below is meaningful.
    bool defined = false;
    std::vector<RatePoint> curve; // ascending thresholds
    // Equal error rate, the way verification competitions take it: t1 is the highest threshold
    // with FNMR <= FMR, t2 the lowest with FNMR >= FMR; of the two, the one with the smaller
    // FMR + FNMR gives the interval [eerLow, eerHigh], and the EER is its middle.
    double eer = 0, eerLow = 0, eerHigh = 0;
    int eerThreshold = 0;
    // The lowest FNMR at a threshold with FMR <= 1 %, FMR <= 0.1 % and FMR = 0.
    double fmr100 = 0, fmr1000 = 0, zeroFmr = 0;
};

ErrorRates ComputeErrorRates(std::vector<int> genuine, std::vector<int> impostor);

} // namespace benchcore::evaluation
