// What a DET plot draws: the measured (FMR, FNMR) points as a step curve on normal-deviate
// (probit) axes, the way the DET curve is defined. A rate of 0 or 1 lies at infinity on such an
// axis, so points with either rate 0 or 1 are not drawn: the curve runs between the measured
// points only, and nothing is drawn beyond the data.
#pragma once

#include "evaluation/error_rates.h"

#include <vector>

namespace benchcore::evaluation {

struct RatePair {
    double fmr = 0, fnmr = 0;
};

// The normal deviate of p in (0, 1): the x with P(Z <= x) = p for a standard normal Z.
double NormalDeviate(double p);

// The step curve through the drawable points of rates.curve, in threshold order: from one
// measured point to the next, FMR changes first (at the old FNMR), then FNMR. Every corner has
// rates that were measured at some threshold.
std::vector<RatePair> DetStepCurve(const ErrorRates &rates);

// True when both rates can be drawn on probit axes (neither is 0 or 1).
bool Drawable(double fmr, double fnmr);

} // namespace benchcore::evaluation
