// The DET curve's data: normal deviates against published quantiles of the standard normal, and
// the step curve of hand-worked score lists.
#include "evaluation/det_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace benchcore::evaluation;

TEST(DetCurve, NormalDeviatesOfKnownQuantiles) {
    // Quantiles of the standard normal distribution as tables give them.
    const std::pair<double, double> known[] = {{0.5, 0.0},
                                               {0.975, 1.959963984540054},
                                               {0.01, -2.3263478740408408},
                                               {0.001, -3.090232306167813},
                                               {1e-6, -4.753424308822899},
                                               {0.8413447460685429, 1.0}};
    for (const auto &[p, x] : known)
        EXPECT_NEAR(NormalDeviate(p), x, 1e-12) << p;
    // Back through the distribution function: P(Z <= x) = erfc(-x / sqrt 2) / 2.
    for (double p : {1e-9, 0.0003, 0.02425, 0.3, 0.97575, 0.999}) {
        const double x = NormalDeviate(p);
        EXPECT_NEAR(0.5 * std::erfc(-x / std::sqrt(2.0)), p, 1e-14 + 1e-12 * p) << p;
    }
    EXPECT_TRUE(std::isinf(NormalDeviate(0)));
    EXPECT_TRUE(std::isinf(NormalDeviate(1)));
}

struct StepCase {
    const char *name;
    std::vector<int> genuine, impostor;
    std::vector<RatePair> steps;
};

// "crossing": genuine 10 20 30 40, impostor 5 15 25 35. Listed thresholds 5 10 15 20 25 30 35
//   40 41 give (FMR, FNMR) (1, 0) (.75, 0) (.75, .25) (.5, .25) (.5, .5) (.25, .5) (.25, .75)
//   (0, .75) (0, 1): the first two and the last two have a rate of 0 or 1 and are not drawn; each
//   step moves one rate, so the drawn points are the measured ones.
// "tie": genuine 10 20 30, impostor 5 20 25. At t = 20 (2/3, 1/3), at t = 25 (1/3, 2/3): both
//   rates move at the shared score 20, so the step goes through the corner (1/3, 1/3).
const StepCase kSteps[] = {
    {"crossing",
     {10, 20, 30, 40},
     {5, 15, 25, 35},
     {{.75, .25}, {.5, .25}, {.5, .5}, {.25, .5}, {.25, .75}}},
    {"tie", {10, 20, 30}, {5, 20, 25}, {{2. / 3, 1. / 3}, {1. / 3, 1. / 3}, {1. / 3, 2. / 3}}},
    {"apart", {60, 70}, {0, 10}, {}},
};

TEST(DetCurve, StepCurveOfTheMeasuredPointsOnly) {
    for (const StepCase &c : kSteps) {
        SCOPED_TRACE(c.name);
        const std::vector<RatePair> steps = DetStepCurve(ComputeErrorRates(c.genuine, c.impostor));
        ASSERT_EQ(steps.size(), c.steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_DOUBLE_EQ(steps[i].fmr, c.steps[i].fmr) << i;
            EXPECT_DOUBLE_EQ(steps[i].fnmr, c.steps[i].fnmr) << i;
        }
    }
}

} // namespace
