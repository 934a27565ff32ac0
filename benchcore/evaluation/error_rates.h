// Error rates of a matcher from its genuine and impostor scores. A comparison is accepted when its
// score is at least the threshold t:
//   FMR(t)  = impostor scores >= t / impostor comparisons   (false match rate)
//   FNMR(t) = genuine scores  <  t / genuine comparisons    (false non-match rate)
// Both are step functions of t that change only at score values, so the curve is given at every
// distinct score and one past the highest: each listed threshold is the highest of the whole
// thresholds that share its rates (they run from one past the listed threshold before it).
#pragma once

#include <cstdint>
#include <vector>

namespace benchcore::evaluation {

struct RatePoint {
    int threshold = 0;
    double fmr = 0;
    double fnmr = 0;
};

// One threshold with the counts behind its rates, so that an interval can be put on each.
struct OperatingPoint {
    int threshold = 0;
    uint64_t falseMatches = 0;    // impostor scores >= threshold
    uint64_t falseNonMatches = 0; // genuine scores < threshold
    double fmr = 0, fnmr = 0;
};

struct ErrorRates {
    // False when either list is empty: then no rate below is meaningful.
    bool defined = false;
    uint64_t genuine = 0, impostor = 0; // comparisons behind the rates
    std::vector<RatePoint> curve;       // ascending thresholds
    // Equal error rate as the fingerprint verification competitions estimate it: t1 is the
    // highest threshold with FNMR <= FMR, t2 the lowest with FNMR >= FMR; of the two, the one
    // with the smaller FMR + FNMR gives the interval [eerLow, eerHigh] (at t1 [FNMR, FMR], at t2
    // [FMR, FNMR]), and the EER is its middle. The EER threshold named is t2.
    OperatingPoint t1, t2;
    double eer = 0, eerLow = 0, eerHigh = 0;
    int eerThreshold = 0;
    // The lowest FNMR at a threshold with FMR <= 1 %, FMR <= 0.1 % and FMR = 0 (each at the
    // lowest such threshold), and the lowest FMR at a threshold with FNMR = 0 (the highest one).
    OperatingPoint fmr100At, fmr1000At, zeroFmrAt, zeroFnmrAt;
    double fmr100 = 0, fmr1000 = 0, zeroFmr = 0, zeroFnmr = 0;
};

ErrorRates ComputeErrorRates(std::vector<int> genuine, std::vector<int> impostor);

// The same from score counts: counts[k] comparisons scored scores[k]; scores ascending and
// distinct, both count lists as long as scores (zeros allowed). Used where many rate sets are
// made from one set of scores (the bootstrap).
ErrorRates ComputeErrorRatesFromCounts(const std::vector<int> &scores,
                                       const std::vector<uint64_t> &genuineCounts,
                                       const std::vector<uint64_t> &impostorCounts);

// The EER alone, from counts as above, without building the curve.
double EqualErrorRateFromCounts(const std::vector<int> &scores,
                                const std::vector<uint64_t> &genuineCounts,
                                const std::vector<uint64_t> &impostorCounts);

} // namespace benchcore::evaluation
