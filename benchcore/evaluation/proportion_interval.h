// The 95 % confidence interval of an error rate measured as k errors in n trials. With errors the
// exact (Clopper-Pearson) interval: its bounds are the beta quantiles
//   low  = B(0.025; k, n - k + 1)   (0 when k = 0)
//   high = B(0.975; k + 1, n - k)   (1 when k = n)
// With no error the rule of three: [0, 3/n], the bound below which the rate lies with 95 %
// confidence when none of n trials failed.
#pragma once

#include <cstdint>

namespace benchcore::evaluation {

constexpr double kConfidence = 0.95;

struct Interval {
    enum class Method { None, ClopperPearson, RuleOfThree } method = Method::None;
    double low = 0, high = 1; // [0, 1] when nothing was tried
};

Interval ProportionInterval(uint64_t errors, uint64_t trials);

// "clopper-pearson", "rule-of-three" or "none", as the report names them.
const char *MethodName(Interval::Method method);

// The regularized incomplete beta function I_x(a, b), a, b > 0, x in [0, 1].
double RegularizedBeta(double x, double a, double b);

// The x with I_x(a, b) = p: the p quantile of the Beta(a, b) distribution.
double BetaQuantile(double p, double a, double b);

} // namespace benchcore::evaluation
