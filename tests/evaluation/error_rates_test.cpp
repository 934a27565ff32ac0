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
    int eerThreshold; // t2
    int t1;
    double fmr100, fmr1000, zeroFmr, zeroFnmr;
    int fmr100Threshold, zeroFmrThreshold, zeroFnmrThreshold;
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
//   t2 (lowest t with FNMR >= FMR) = 21: FNMR 0.1, FMR 0.025. 0 + 0.025 <= 0.1 + 0.025, so t1
//   gives the interval: EER in [0, 0.025], EER = 0.0125, named at t2 = 21.
//   FMR <= 1 % allows 2 false matches: from t = 41 on; FNMR(41) = 2/10 = 0.2.
//   FMR <= 0.1 % allows none: from t = 66 on; FNMR(66) = 5/10 = 0.5 = ZeroFMR.
//   FNMR = 0 up to t = 20: ZeroFNMR = FMR(20) = 5/200 = 0.025.
// Case "crossing": genuine 10 20 30 40, impostor 5 15 25 35: at t = 21..25 FNMR = FMR = 2/4, so
//   t1 = 25, t2 = 21 and EER = 0.5. FMR = 0 needs t > 35, FNMR(36) = 3/4. FNMR = 0 up to t = 10,
//   FMR(10) = 3/4.
// Case "apart": genuine 60 70, impostor 0 10: every t in 11..60 has FNMR = FMR = 0; t1 = 60,
//   t2 = 11, EER 0; all FMR figures 0 (from t = 11), ZeroFNMR 0 at t = 60.
// Case "fused": genuine 60 70 80 90 and two rejected (0 0), impostor 10 20 and one rejected (0)
//   beside a real 0: G = 6, I = 4.  t = 1..10: FNMR 2/6, FMR 2/4; t = 11..20: FNMR 2/6, FMR 1/4;
//   t = 21..60: FNMR 2/6, FMR 0.  t1 = 10 ([1/3, 1/2], sum 5/6), t2 = 11 ([1/4, 1/3], sum 7/12,
//   smaller): EER = (1/4 + 1/3) / 2 = 7/24 at 11. ZeroFMR = FMR100 = 2/6 from t = 21; FNMR is 0
//   only at t = 0, where FMR is 1.
const Case kCases[] = {
    {"skewed",
     {20, 35, 45, 55, 60, 70, 80, 90, 100, 120},
     Join(Join(Repeat(0, 190), Repeat(10, 5)), {25, 30, 40, 50, 65}),
     0.0125,
     0.0,
     0.025,
     21,
     20,
     0.2,
     0.5,
     0.5,
     0.025,
     41,
     66,
     20},
    {"crossing",
     {10, 20, 30, 40},
     {5, 15, 25, 35},
     0.5,
     0.5,
     0.5,
     21,
     25,
     0.75,
     0.75,
     0.75,
     0.75,
     36,
     36,
     10},
    {"apart", {60, 70}, {0, 10}, 0.0, 0.0, 0.0, 11, 60, 0.0, 0.0, 0.0, 0.0, 11, 11, 60},
    {"fused",
     {0, 0, 60, 70, 80, 90},
     {0, 0, 10, 20},
     7.0 / 24,
     0.25,
     1.0 / 3,
     11,
     10,
     1.0 / 3,
     1.0 / 3,
     1.0 / 3,
     1.0,
     21,
     21,
     0},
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
        EXPECT_DOUBLE_EQ(r.zeroFnmr, c.zeroFnmr);
        EXPECT_EQ(r.t1.threshold, c.t1);
        EXPECT_EQ(r.t2.threshold, c.eerThreshold);
        EXPECT_EQ(r.fmr100At.threshold, c.fmr100Threshold);
        EXPECT_EQ(r.zeroFmrAt.threshold, c.zeroFmrThreshold);
        EXPECT_EQ(r.zeroFnmrAt.threshold, c.zeroFnmrThreshold);
        // The counts behind each figure give the figure back.
        EXPECT_DOUBLE_EQ(double(r.fmr100At.falseNonMatches) / double(r.genuine), c.fmr100);
        EXPECT_DOUBLE_EQ(double(r.zeroFnmrAt.falseMatches) / double(r.impostor), c.zeroFnmr);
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
