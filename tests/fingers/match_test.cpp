/*
 * Checks that scores separate presses of one finger from those of different fingers, and that
 * several presses merge into one usable set. The inputs come from FeaturesOf, which makes each
 * finger and press pair once and then hands out the same stored set, so a test that needs a
 * damaged set alters its own copy. Merged sets go through Encode and Decode before they are
 * scored, and empty, mixed or out-of-range input must end in a zero score or a refusal.
 */
#include "fingers.h"
#include "samples.h"

#include <gtest/gtest.h>

namespace {

using fingers::Features;
using fingers_test::FeaturesOf;

constexpr uint32_t kFingers[] = {1, 2, 3, 4, 5, 6};

TEST(Score, PressesOfOneFingerPass) {
    for (uint32_t f : kFingers)
        for (uint32_t p = 2; p <= 4; ++p) {
            // Both argument orders are scored because the test does not demand that they give
            // equal results, only that each one passes.
            int ab = fingers::Score(FeaturesOf(f, 1), FeaturesOf(f, p));
            int ba = fingers::Score(FeaturesOf(f, p), FeaturesOf(f, 1));
            EXPECT_GE(ab, fingers::kPassScore) << "finger " << f << " presses 1, " << p;
            EXPECT_GE(ba, fingers::kPassScore) << "finger " << f << " presses " << p << ", 1";
            // The larger of the two is enough here: if it is at most 1000, so is the other.
            EXPECT_LE(std::max(ab, ba), 1000);
        }
}

TEST(Score, DifferentFingersFail) {
    for (uint32_t f : kFingers)
        for (uint32_t g : kFingers) {
            // Leaves each pair of different fingers once, 15 pairs for six fingers, and drops a
            // finger paired with itself.
            if (f >= g)
                continue;
            // 3 - p pairs press 1 with press 2 and then press 2 with press 1, so each finger of
            // the pair supplies both presses.
            for (uint32_t p = 1; p <= 2; ++p)
                EXPECT_LT(fingers::Score(FeaturesOf(f, p), FeaturesOf(g, 3 - p)),
                          fingers::kPassScore)
                    << "fingers " << f << " and " << g;
        }
}

TEST(Score, OneSetAgainstItselfScoresHigh) {
    EXPECT_GE(fingers::Score(FeaturesOf(2, 1), FeaturesOf(2, 1)), 500);
}

TEST(Score, EmptySetsScoreZero) {
    Features empty;
    EXPECT_EQ(fingers::Score(empty, FeaturesOf(2, 1)), 0);
    EXPECT_EQ(fingers::Score(FeaturesOf(2, 1), empty), 0);
    EXPECT_EQ(fingers::Score(empty, empty), 0);
}

TEST(Merge, PressesOfOneFingerMergeIntoABetterTemplate) {
    const Features sets[3] = {FeaturesOf(5, 1), FeaturesOf(5, 2), FeaturesOf(5, 3)};
    // A count of 2 merges presses 1 and 2, and 3 adds the third. Presses 4 to 6 are in neither
    // merge, so the scores below test presses the template has not seen.
    for (int count : {2, 3}) {
        Features merged;
        ASSERT_TRUE(fingers::Merge(sets, count, merged)) << count;
        EXPECT_GE(merged.count, sets[0].count);
        EXPECT_LE(merged.count, fingers::kMaxMinutiae);
        // Still a valid template, and it recognises later presses.
        fingers::Template bytes;
        fingers::Encode(merged, bytes);
        Features back;
        ASSERT_TRUE(fingers::Decode(bytes, back));
        for (uint32_t p = 4; p <= 6; ++p)
            EXPECT_GE(fingers::Score(FeaturesOf(5, p), back), fingers::kPassScore) << "press " << p;
        // Merging must not loosen the match: another finger still has to fail against the combined
        // set.
        EXPECT_LT(fingers::Score(FeaturesOf(6, 1), back), fingers::kPassScore);
    }
}

TEST(Merge, RefusesSetsOfDifferentFingersAndBadCounts) {
    // Two sets agree and only the last is from another finger, so agreement between the first two
    // is not enough.
    const Features mixed[3] = {FeaturesOf(1, 1), FeaturesOf(1, 2), FeaturesOf(2, 1)};
    Features out;
    out.count = 7;
    EXPECT_FALSE(fingers::Merge(mixed, 3, out));
    const Features pair[2] = {FeaturesOf(3, 1), FeaturesOf(4, 1)};
    EXPECT_FALSE(fingers::Merge(pair, 2, out));
    EXPECT_EQ(out.count, 7); // untouched when refused
    const Features same[3] = {FeaturesOf(1, 1), FeaturesOf(1, 2), FeaturesOf(1, 3)};
    EXPECT_FALSE(fingers::Merge(same, 1, out));
    // The array holds three sets, so a count of 4 has to be refused before a fourth is read.
    EXPECT_FALSE(fingers::Merge(same, 4, out));
    EXPECT_FALSE(fingers::Merge(nullptr, 2, out));
    const Features withEmpty[2] = {FeaturesOf(1, 1), Features{}};
    EXPECT_FALSE(fingers::Merge(withEmpty, 2, out));
}

TEST(Merge, KeepsTheCapWhenSetsAreFull) {
    // Three full sets of one finger: the union may not grow past what a template holds.
    Features full = FeaturesOf(2, 1);
    const Features sets[3] = {full, FeaturesOf(2, 2), FeaturesOf(2, 3)};
    Features merged;
    // The merge has to succeed: refusing sets with many minutiae would not count as keeping the
    // cap.
    ASSERT_TRUE(fingers::Merge(sets, 3, merged));
    EXPECT_LE(merged.count, fingers::kMaxMinutiae);
}

} // namespace

namespace {

TEST(Score, MalformedSetsScoreZeroInsteadOfReadingPastTheirArrays) {
    Features tooMany = fingers_test::FeaturesOf(2, 1);
    tooMany.count = fingers::kMaxMinutiae + 1;
    Features negative = fingers_test::FeaturesOf(2, 1);
    // A check against the upper limit alone would let this through, and as an unsigned index it
    // would become huge.
    negative.count = -3;
    Features badNeighbours = fingers_test::FeaturesOf(2, 1);
    // The set's own count stays valid here; only the inner count of its first minutia is one too
    // large, so both levels need a check.
    badNeighbours.neighbours[0].count = fingers::kNeighbours + 1;
    for (const Features *bad : {&tooMany, &negative, &badNeighbours}) {
        EXPECT_EQ(fingers::Score(*bad, fingers_test::FeaturesOf(2, 2)), 0);
        EXPECT_EQ(fingers::Score(fingers_test::FeaturesOf(2, 2), *bad), 0);
    }
}

} // namespace
