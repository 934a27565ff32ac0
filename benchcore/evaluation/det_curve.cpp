#include "evaluation/det_curve.h"

#include <cmath>
#include <numbers>

namespace benchcore::evaluation {

namespace {

// Rational approximations of the normal quantile in its central part and its tails (relative
// error below 1.2e-9), refined by one Halley step on the error function.
constexpr double kA[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                         1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
constexpr double kB[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                         6.680131188771972e+01, -1.328068155288572e+01};
constexpr double kC[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                         -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
constexpr double kD[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                         3.754408661907416e+00};
constexpr double kTail = 0.02425;

double Tail(double q) {
    const double r = std::sqrt(-2 * std::log(q));
    return (((((kC[0] * r + kC[1]) * r + kC[2]) * r + kC[3]) * r + kC[4]) * r + kC[5]) /
           ((((kD[0] * r + kD[1]) * r + kD[2]) * r + kD[3]) * r + 1);
}

} // namespace

double NormalDeviate(double p) {
    if (p <= 0)
        return -INFINITY;
    if (p >= 1)
        return INFINITY;
    double x;
    if (p < kTail) {
        x = Tail(p);
    } else if (p > 1 - kTail) {
        x = -Tail(1 - p);
    } else {
        const double q = p - 0.5, r = q * q;
        x = (((((kA[0] * r + kA[1]) * r + kA[2]) * r + kA[3]) * r + kA[4]) * r + kA[5]) * q /
            (((((kB[0] * r + kB[1]) * r + kB[2]) * r + kB[3]) * r + kB[4]) * r + 1);
    }
    const double e = 0.5 * std::erfc(-x / std::numbers::sqrt2) - p;
    const double u = e * std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

bool Drawable(double fmr, double fnmr) {
    return fmr > 0 && fmr < 1 && fnmr > 0 && fnmr < 1;
}

std::vector<RatePair> DetStepCurve(const ErrorRates &rates) {
    std::vector<RatePair> steps;
    const RatePoint *previous = nullptr;
    for (const RatePoint &p : rates.curve) {
        if (!Drawable(p.fmr, p.fnmr))
            continue;
        // Between two measured points the curve goes in steps (the new FMR at the old FNMR
        // first), never as a straight line through rates that no threshold gives.
        if (previous != nullptr && previous->fmr != p.fmr && previous->fnmr != p.fnmr)
            steps.push_back({p.fmr, previous->fnmr});
        steps.push_back({p.fmr, p.fnmr});
        previous = &p;
    }
    return steps;
}

} // namespace benchcore::evaluation
