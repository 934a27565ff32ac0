// Error rates from fixed score lists, against values worked out by hand in the comments.
#include "evaluation/error_rates.h"

#include <gtest/gtest.h>

namespace {

using benchcore::evaluation::ComputeErrorRates;
using benchcore::evaluation::ErrorRates;

struct Case {
    const char *name;
    std::vector<int> genuine, impostor;
    double eer, eerLow, eerHigh;
    int eerThreshold;
    double fmr100, fmr1000, zeroFmr;
};

std::vector<int> Repeat(int score, int times) {
    return std::vector<int>(static_cast<size_t>(times), score);
}

std::vector<int> Join(std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Case "skewed": 10 genuine, 200 impostor scores.
//   impostor >= t: t<=0: 200, 1..10: 10, 11..25: 5, 26..30: 4, 31..40: 3, 41..50: 2, 51..65: 1,
//   66..: 0.  genuine < t: t<=20: 0, 21..35: 1, 36..45: 2, 46..55: 3, 56..60: 4, 61..70: 5, ...
//   t1 (highest t with FNMR <= FMR) = 20: FNMR 0/10, FMR 5/200 = 0.025; at 25 FNMR is 0.1.
//   t2 (lowest t with FNMR >= FMR) = 25: FNMR 0.1, FMR 0.025. 0 + 0.025 <= 0.1 + 0.025, so t1:
//   EER in [0, 0.025], EER = 0.0125 at 20.
//   FMR <= 1 % allows 2 false matches: from t = 41 on; FNMR(41) = 2/10 = 0.2.
//   FMR <= 0.1 % allows none: from t = 66 on; FNMR(66) = 5/10 = 0.5 = ZeroFMR.
// Case "crossing": genuine 10 20 30 40, impostor 5 15 25 35: at t = 25 FNMR = FMR = 2/4, so
//   t1 = t2 = 25 and EER = 0.5. FMR = 0 needs t > 35, FNMR(36) = 3/4.
// Case "apart": genuine 60 70, impostor 0 10: every t in 11..60 has FNMR = FMR = 0; the highest
//   listed threshold with FNMR <= FMR is 60, EER 0; all FMR figures 0.
const Case kCases[] = {
    {"skewed",
     {20, 35, 45, 55, 60, 70, 80, 90, 100, 120},
     Join(Join(Repeat(0, 190), Repeat(10, 5)), {25, 30, 40, 50, 65}),
     0.0125,
     0.0,
     0.025,
     20,
     0.2,
     0.5,
     0.5},
    {"crossing", {10, 20, 30, 40}, {5, 15, 25, 35}, 0.5, 0.5, 0.5, 25, 0.75, 0.75, 0.75},
    {"apart", {60, 70}, {0, 10}, 0.0, 0.0, 0.0, 60, 0.0, 0.0, 0.0},
};

TEST(ErrorRates, FiguresWorkedOutByHand) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        ErrorRates r = ComputeErrorRates(c.genuine, c.impostor);
        ASSERT_TRUE(r.defined);
        EXPECT_DOUBLE_EQ(r.eer, c.eer);
        EXPECT_DOUBLE_EQ(r.eerLow, c.eerLow);
        EXPECT_DOUBLE_EQ(r.eerHigh, c.eerHigh);
        EXPECT_EQ(r.eerThreshold, c.eerThreshold);
        EXPECT_DOUBLE_EQ(r.fmr100, c.fmr100);
        EXPECT_DOUBLE_EQ(r.fmr1000, c.fmr1000);
        EXPECT_DOUBLE_EQ(r.zeroFmr, c.zeroFmr);
    }
}

// The curve of "crossing" at its listed thresholds (every distinct score and one past the top).
TEST(ErrorRates, CurveAtEveryDistinctScore) {
    ErrorRates r = ComputeErrorRates({10, 20, 30, 40}, {5, 15, 25, 35});
    const int thresholds[] = {5, 10, 15, 20, 25, 30, 35, 40, 41};
    const double fmr[] = {1, 0.75, 0.75, 0.5, 0.5, 0.25, 0.25, 0, 0};
    const double fnmr[] = {0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1};
    ASSERT_EQ(r.curve.size(), std::size(thresholds));
    for (size_t i = 0; i < r.curve.size(); ++i) {
        EXPECT_EQ(r.curve[i].threshold, thresholds[i]);
        EXPECT_DOUBLE_EQ(r.curve[i].fmr, fmr[i]) << "at " << thresholds[i];
        EXPECT_DOUBLE_EQ(r.curve[i].fnmr, fnmr[i]) << "at " << thresholds[i];
    }
}

TEST(ErrorRates, UndefinedWithoutBothKinds) {
    EXPECT_FALSE(ComputeErrorRates({}, {1, 2}).defined);
    EXPECT_FALSE(ComputeErrorRates({1, 2}, {}).defined);
}

} // namespace
