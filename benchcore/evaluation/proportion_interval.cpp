#include "evaluation/proportion_interval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace benchcore::evaluation {

namespace {

constexpr double kRuleOfThree = 3.0;
// The continued fraction needs about sqrt(max(a, b)) terms; a folder's counts stay far below
// the square of this bound.
constexpr int kMaxFractionTerms = 1000000;
constexpr double kFractionPrecision = 1e-15;
constexpr double kTiny = 1e-300;
// Halving [0, 1] this often reaches the neighbouring doubles of any quantile above 1e-300.
constexpr int kBisections = 1100;

// The continued fraction of I_x(a, b) by the modified Lentz method; it converges quickly for
// x < (a + 1) / (a + b + 2).
double BetaFraction(double x, double a, double b) {
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1, d = 1 - qab * x / qap;
    if (std::fabs(d) < kTiny)
        d = kTiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= kMaxFractionTerms; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        d = std::fabs(d) < kTiny ? kTiny : d;
        c = 1 + aa / c;
        c = std::fabs(c) < kTiny ? kTiny : c;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        d = std::fabs(d) < kTiny ? kTiny : d;
        c = 1 + aa / c;
        c = std::fabs(c) < kTiny ? kTiny : c;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < kFractionPrecision)
            break;
    }
    return h;
}

} // namespace

double RegularizedBeta(double x, double a, double b) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // x^a (1-x)^b / (a B(a, b)), in logarithms so that large counts do not overflow.
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2))
        return front * BetaFraction(x, a, b) / a;
    return 1 - front * BetaFraction(1 - x, b, a) / b;
}

double BetaQuantile(double p, double a, double b) {
    // I_x(a, b) grows with x: halve the bracket until it cannot shrink any more.
    double low = 0, high = 1;
    for (int i = 0; i < kBisections; ++i) {
        const double middle = low + (high - low) / 2;
        if (middle <= low || middle >= high)
            break;
        (RegularizedBeta(middle, a, b) < p ? low : high) = middle;
    }
    return low + (high - low) / 2;
}

Interval ProportionInterval(uint64_t errors, uint64_t trials) {
    Interval interval;
    if (trials == 0)
        return interval;
    const double n = double(trials), k = double(std::min(errors, trials));
    const double tail = (1 - kConfidence) / 2;
    if (k == 0) {
        interval.method = Interval::Method::RuleOfThree;
        interval.low = 0;
        interval.high = std::min(1.0, kRuleOfThree / n);
        return interval;
    }
    interval.method = Interval::Method::ClopperPearson;
    interval.low = BetaQuantile(tail, k, n - k + 1);
    interval.high = k == n ? 1.0 : BetaQuantile(1 - tail, k + 1, n - k);
    return interval;
}

const char *MethodName(Interval::Method method) {
    switch (method) {
    case Interval::Method::ClopperPearson: return "clopper-pearson";
    case Interval::Method::RuleOfThree: return "rule-of-three";
    case Interval::Method::None: return "none";
    }
    return "none";
}

} // namespace benchcore::evaluation
