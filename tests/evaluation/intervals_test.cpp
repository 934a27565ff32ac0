// The 95 % intervals and the bootstrap, against values from the published formulas: the
// Clopper-Pearson bounds where the binomial tail has a closed form (k = 1, k = n - 1, k = n),
// the rule of three at k = 0, and bootstrap cases whose every resample is known. General k is
// checked against binomial sums by test_intervals.py.
#include "evaluation/eer_bootstrap.h"
#include "evaluation/proportion_interval.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace benchcore::evaluation;

constexpr double kTail = 0.025;

TEST(ProportionInterval, ClosedFormsOfTheBinomialTail) {
    for (uint64_t n : {2ull, 3ull, 10ull, 45ull, 1000ull, 100000ull}) {
        SCOPED_TRACE(n);
        const double N = double(n);
        // No error: the rule of three.
        Interval zero = ProportionInterval(0, n);
        EXPECT_EQ(zero.method, Interval::Method::RuleOfThree);
        EXPECT_DOUBLE_EQ(zero.low, 0);
        EXPECT_DOUBLE_EQ(zero.high, std::min(1.0, 3 / N));
        // k = 1: P(X >= 1 | p) = 1 - (1 - p)^n = 0.025 gives the low bound.
        Interval one = ProportionInterval(1, n);
        EXPECT_EQ(one.method, Interval::Method::ClopperPearson);
        EXPECT_NEAR(one.low, 1 - std::pow(1 - kTail, 1 / N), 1e-12 + 1e-9 * one.low);
        // k = n - 1: P(X <= n - 1 | p) = 1 - p^n = 0.025 gives the high bound.
        Interval most = ProportionInterval(n - 1, n);
        EXPECT_NEAR(most.high, std::pow(1 - kTail, 1 / N), 1e-9);
        // k = n: P(X >= n | p) = p^n = 0.025 gives the low bound; the high one is 1.
        Interval all = ProportionInterval(n, n);
        EXPECT_NEAR(all.low, std::pow(kTail, 1 / N), 1e-9);
        EXPECT_DOUBLE_EQ(all.high, 1);
    }
    // k = 1 of n = 2: P(X <= 1 | p) = 1 - p^2 = 0.025 gives the high bound sqrt(0.975).
    EXPECT_NEAR(ProportionInterval(1, 2).high, std::sqrt(1 - kTail), 1e-12);
    EXPECT_EQ(ProportionInterval(0, 0).method, Interval::Method::None);
}

TEST(ProportionInterval, BetaFunctionAtKnownPoints) {
    // I_x(1, 1) = x; I_x(a, 1) = x^a; I_x(1, b) = 1 - (1 - x)^b; I_0.5(a, a) = 0.5.
    for (double x : {0.001, 0.2, 0.5, 0.9}) {
        EXPECT_NEAR(RegularizedBeta(x, 1, 1), x, 1e-14);
        EXPECT_NEAR(RegularizedBeta(x, 3, 1), std::pow(x, 3), 1e-14);
        EXPECT_NEAR(RegularizedBeta(x, 1, 7), 1 - std::pow(1 - x, 7), 1e-13);
    }
    EXPECT_NEAR(RegularizedBeta(0.5, 250, 250), 0.5, 1e-12);
    EXPECT_NEAR(BetaQuantile(0.3, 2, 1), std::sqrt(0.3), 1e-13);
}

TEST(EerBootstrap, EveryResampleKnown) {
    // Identical fingers: every resample has the EER of one finger, 0 here.
    const FingerScores clean{{80, 90}, {10}};
    BootstrapInterval same = BootstrapEer({clean, clean, clean}, 200, 7);
    ASSERT_TRUE(same.defined);
    EXPECT_DOUBLE_EQ(same.low, 0);
    EXPECT_DOUBLE_EQ(same.high, 0);
    // Two fingers: A alone separates (EER 0), B alone is inverted (genuine 20 below impostor 30:
    // at t = 21..30 FNMR = FMR = 1, EER 1). A resample of A twice or B twice comes up a quarter
    // of the time each, so the 2.5th and 97.5th percentiles are those two.
    const FingerScores inverted{{20}, {30}};
    BootstrapInterval mixed = BootstrapEer({clean, inverted}, 1000, 7);
    ASSERT_TRUE(mixed.defined);
    EXPECT_EQ(mixed.resamples, 1000);
    EXPECT_DOUBLE_EQ(mixed.low, 0);
    EXPECT_DOUBLE_EQ(mixed.high, 1);
    EXPECT_FALSE(BootstrapEer({clean}, 1000, 7).defined);
}

TEST(EerBootstrap, SameSeedSameInterval) {
    std::vector<FingerScores> fingers;
    for (int f = 0; f < 30; ++f)
        fingers.push_back({{40 + f, 60 + 2 * f, 20 + 3 * f}, {f % 7 * 5, 30 - f % 11}});
    const BootstrapInterval a = BootstrapEer(fingers, 500, 42), b = BootstrapEer(fingers, 500, 42);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.high, b.high);
    EXPECT_EQ(a.seed, 42u);
    EXPECT_LT(a.low, a.high);
}

} // namespace
