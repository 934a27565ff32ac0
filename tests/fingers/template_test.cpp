/*
 * Checks the byte form of a feature set. What Encode writes, Decode must read back with equal
 * fields and scores, and bytes that are damaged or out of range must be refused. Expand, which
 * works from the bytes plus packed neighbours, has to agree with Decode. The sets come from
 * FeaturesOf, which makes each press once and returns a shared const reference, so a test that
 * changes a set works on a copy.
 */
#include "fingers.h"
#include "samples.h"

#include <gtest/gtest.h>

namespace {

using fingers::Features;
using fingers::Template;

TEST(Template, EncodeThenDecodeGivesTheSameSet) {
    const Features &original = fingers_test::FeaturesOf(3, 1);
    Template bytes;
    fingers::Encode(original, bytes);
    Features back;
    ASSERT_TRUE(fingers::Decode(bytes, back));
    ASSERT_EQ(back.count, original.count);
    EXPECT_EQ(back.contact, original.contact);
    EXPECT_EQ(back.quality, original.quality);
    for (int i = 0; i < original.count; ++i) {
        const auto &a = original.minutiae[size_t(i)], &b = back.minutiae[size_t(i)];
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.angle, b.angle);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.quality, b.quality);
    }
    EXPECT_EQ(fingers::Score(back, fingers_test::FeaturesOf(3, 2)),
              fingers::Score(original, fingers_test::FeaturesOf(3, 2)));
    // Encoding the decoded set again must give identical bytes, so nothing drifts over repeated
    // round trips.
    Template again;
    fingers::Encode(back, again);
    EXPECT_EQ(again, bytes);
}

// What a library keeps (the bytes and the packed neighbours) expands to exactly what Decode
// gives, into a set that held another template before: the same neighbours to the last bit, and
// the same scores.
TEST(Template, ExpandedFromPackedNeighboursIsWhatDecodeGives) {
    // The copy is reused through all 18 rounds without a reset, so anything Expand fails to
    // overwrite shows up as a difference from the fresh `decoded`.
    Features reused = fingers_test::FeaturesOf(9, 1); // a larger set left behind in the object
    for (uint32_t finger = 1; finger <= 6; ++finger) {
        for (uint32_t press = 1; press <= 3; ++press) {
            Template bytes;
            fingers::Encode(fingers_test::FeaturesOf(finger, press), bytes);
            Features decoded;
            ASSERT_TRUE(fingers::Decode(bytes, decoded));
            fingers::PackedNeighbours packed;
            fingers::PackNeighbours(decoded, packed);
            // Upper bound on the packed size: one entry per minutia plus two for each of its
            // possible neighbours.
            EXPECT_LE(packed.size(), size_t(decoded.count) * (1 + 2 * fingers::kNeighbours));
            fingers::Expand(bytes, packed, reused);
            ASSERT_EQ(reused.count, decoded.count);
            EXPECT_EQ(reused.contact, decoded.contact);
            EXPECT_EQ(reused.quality, decoded.quality);
            for (int i = 0; i < decoded.count; ++i) {
                const auto &a = reused.neighbours[size_t(i)], &b = decoded.neighbours[size_t(i)];
                EXPECT_EQ(a.count, b.count) << i;
                EXPECT_EQ(a.distance, b.distance) << i;
                EXPECT_EQ(a.bearing, b.bearing) << i;
                EXPECT_EQ(a.turn, b.turn) << i;
                EXPECT_EQ(a.shape, b.shape) << i;
                EXPECT_EQ(a.near, b.near) << i;
                EXPECT_EQ(reused.minutiae[size_t(i)].x, decoded.minutiae[size_t(i)].x) << i;
                EXPECT_EQ(reused.minutiae[size_t(i)].angle, decoded.minutiae[size_t(i)].angle);
            }
            // Press 4 is not among the expanded presses 1 to 3, and the probes cover the same
            // finger as well as five others, so both high and low scores can be compared.
            for (uint32_t other = 1; other <= 6; ++other) {
                const Features &probe = fingers_test::FeaturesOf(other, 4);
                EXPECT_EQ(fingers::Score(probe, reused), fingers::Score(probe, decoded));
            }
        }
    }
}

TEST(Template, DecodeRefusesBytesThatAreNoTemplate) {
    Template valid;
    fingers::Encode(fingers_test::FeaturesOf(3, 1), valid);
    // Byte 5 holds the minutia count. Minutiae start at byte 48 and take four bytes each, so with
    // 30 of them the first byte after the last is 48 + 4 * 30 = 168.
    const int count = valid[5];
    struct Case {
        const char *name;
        int at; // byte to change, -1: whole template replaced
        uint8_t xorWith;
    };
    // Each row flips a single bit, in a different field of the template.
    const Case cases[] = {
        {"magic", 0, 0x01},
        {"version", 4, 0x02},
        {"count", 5, 0x01},
        {"quality", 6, 0x80},
        {"reserved byte", 7, 0x01},
        {"checksum", 9, 0x10},
        {"contact map", 20, 0x04},
        {"minutia position", 48, 0x01},
        {"minutia direction", 51, 0x40},
        {"byte after the last minutia", 48 + 4 * count, 0x01},
        {"last byte", fingers::kTemplateSize - 1, 0x80},
    };
    Features out;
    for (const Case &c : cases) {
        // A new copy each time, so the flips do not add up from case to case.
        Template t = valid;
        t[size_t(c.at)] ^= c.xorWith;
        EXPECT_FALSE(fingers::Decode(t, out)) << c.name;
    }
    Template zero{};
    EXPECT_FALSE(fingers::Decode(zero, out));
    Template ones;
    ones.fill(0xFF);
    EXPECT_FALSE(fingers::Decode(ones, out));
    // The fixed seed makes the noise the same on every run. The arithmetic wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat after short periods.
    uint32_t s = 12345;
    for (int round = 0; round < 50; ++round) {
        Template noise;
        for (auto &b : noise) {
            s = s * 1664525u + 1013904223u;
            b = uint8_t(s >> 24);
        }
        EXPECT_FALSE(fingers::Decode(noise, out)) << "noise " << round;
    }
}

// Encode itself writes these bytes, so their checksum fits and the refusal of the empty set has to
// come from its count.
TEST(Template, CountOutsideTheLimitsIsRefusedEvenWithAGoodChecksum) {
    // A set with no minutiae and one with a position below the image, encoded as they are.
    Features none;
    Template t;
    fingers::Encode(none, t);
    Features out;
    EXPECT_FALSE(fingers::Decode(t, out));
    Features outside = fingers_test::FeaturesOf(3, 1);
    // Rows run from 0 to kHeight - 1, so this is the first value outside. Encode leaves that
    // minutia out and writes the lower count, and the rest still decodes.
    outside.minutiae[0].y = fingers::kHeight; // dropped by Encode
    fingers::Encode(outside, t);
    ASSERT_TRUE(fingers::Decode(t, out));
    EXPECT_EQ(out.count, outside.count - 1);
}

TEST(Template, AFailedDecodeLeavesTheOutputAlone) {
    const Features &kept = fingers_test::FeaturesOf(4, 1);
    // Starts from a real set, so a decoder that clears or partly fills its output before refusing
    // would change the count or the first minutia.
    Features out = kept;
    Template zero{};
    ASSERT_FALSE(fingers::Decode(zero, out));
    EXPECT_EQ(out.count, kept.count);
    EXPECT_EQ(out.minutiae[0].x, kept.minutiae[0].x);
}

TEST(Template, CraftedValidTemplateWithoutStructureScoresZero) {
    // Well-formed bytes, but every minutia on one spot: no neighbourhoods to align by.
    Features crowd;
    crowd.count = fingers::kMaxMinutiae;
    for (auto &m : crowd.minutiae)
        m.x = 100, m.y = 100;
    crowd.contact.fill(0xFFFF);
    Template t;
    fingers::Encode(crowd, t);
    Features back;
    ASSERT_TRUE(fingers::Decode(t, back));
    EXPECT_EQ(back.count, fingers::kMaxMinutiae);
    EXPECT_EQ(fingers::Score(back, fingers_test::FeaturesOf(3, 1)), 0);
    // Even the same set on both sides scores 0: equal minutiae earn nothing without
    // neighbourhoods.
    EXPECT_EQ(fingers::Score(back, back), 0);
    const Features sets[2] = {back, fingers_test::FeaturesOf(3, 1)};
    Features merged;
    // Merge also has nothing to align the two sets by, and reports failure instead of a merged
    // set.
    EXPECT_FALSE(fingers::Merge(sets, 2, merged));
}

} // namespace
