/*
 * Runs feature extraction on rendered presses and on synthetic pictures without a finger, and
 * checks the returned code together with the features. Usable presses must give enough minutiae,
 * all inside the contact area, while the other pictures must give their specific code and no
 * minutiae. Two more tests change a good press, by cutting its grey depth or reversing its rows,
 * and expect extraction to succeed still.
 */
#include "fingers.h"
#include "samples.h"

#include <gtest/gtest.h>

namespace {

using fingers::Features;
using fingers::Image;

TEST(Extract, RenderedPressesGiveMinutiaeAndAContactMap) {
    for (uint32_t finger : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const Features &f = fingers_test::FeaturesOf(finger, 1);
        ASSERT_GE(f.count, 10) << "finger " << finger;
        int contactBlocks = 0;
        // Each row of the contact map is a bit mask with one bit per block column, so counting set
        // bits counts the blocks touched.
        for (uint16_t row : f.contact)
            contactBlocks += __builtin_popcount(row);
        EXPECT_GT(contactBlocks, fingers::kBlockCols * fingers::kBlockRows / 5);
        for (int i = 0; i < f.count; ++i) {
            const auto &m = f.minutiae[size_t(i)];
            // This has to stop the test on failure, because the coordinates index the contact map
            // next.
            ASSERT_TRUE(m.x >= 0 && m.x < fingers::kWidth && m.y >= 0 && m.y < fingers::kHeight);
            // Minutiae lie on the finger, not on the background.
            EXPECT_TRUE(
                (f.contact[size_t(m.y / fingers::kBlockSize)] >> (m.x / fingers::kBlockSize)) & 1);
        }
    }
}

// A linear congruential generator that wraps at 32 bits: the same seed gives the same picture on
// each run.
Image Noise(uint32_t seed) {
    Image image;
    uint32_t s = seed;
    for (auto &p : image) {
        s = s * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        p = uint8_t(s >> 24);
    }
    return image;
}

struct ExtractCase {
    const char *name;
    Image image;
    int code;
};

TEST(Extract, ImagesWithoutAFingerGiveTheirCodes) {
    Image black, white, grey, stripes, halves;
    black.fill(0);
    white.fill(255);
    grey.fill(128);
    // The stripes run vertically and are four pixels wide: columns 0 to 3 are 40, 4 to 7 are 220,
    // then it repeats.
    for (int y = 0; y < fingers::kHeight; ++y)
        for (int x = 0; x < fingers::kWidth; ++x) {
            // Straight, even stripes: ridge flow but no endings or forks.
            stripes[size_t(y) * fingers::kWidth + x] = (x / 4) % 2 ? 220 : 40;
            // A single hard edge in the middle, with flat areas on both sides.
            halves[size_t(y) * fingers::kWidth + x] = x < fingers::kWidth / 2 ? 0 : 255;
        }
    // Only the noise pictures expect the disorder code; flat, halved and evenly striped ones fail
    // for lack of points.
    const ExtractCase cases[] = {
        {"empty sensor", fingers::EmptySensor(1), fingers::kCodeTooFewPoints},
        {"black", black, fingers::kCodeTooFewPoints},
        {"white", white, fingers::kCodeTooFewPoints},
        {"grey", grey, fingers::kCodeTooFewPoints},
        {"half black, half white", halves, fingers::kCodeTooFewPoints},
        {"noise", Noise(1), fingers::kCodeTooDisorderly},
        {"other noise", Noise(99), fingers::kCodeTooDisorderly},
        {"stripes", stripes, fingers::kCodeTooFewPoints},
    };
    for (const ExtractCase &c : cases) {
        Features f;
        f.count = 5; // must be cleared
        EXPECT_EQ(fingers::Extract(c.image, f), c.code) << c.name;
        EXPECT_EQ(f.count, 0) << c.name;
    }
}

TEST(Extract, FourBitImageOfASerialUploadStillMatches) {
    Image image = fingers::RenderPress(9, 2);
    // Clears the low four bits, so 0xAB becomes 0xA0 and 16 grey levels remain.
    for (auto &p : image)
        p &= 0xF0; // what a packed image turns back into
    Features f;
    ASSERT_EQ(fingers::Extract(image, f), fingers::kCodeOk);
    // Against the full-depth version of the same press the bar is 100; another press of the finger
    // only has to pass.
    EXPECT_GE(fingers::Score(f, fingers_test::FeaturesOf(9, 2)), 100);
    EXPECT_GE(fingers::Score(f, fingers_test::FeaturesOf(9, 3)), fingers::kPassScore);
}

TEST(Extract, UpsideDownImageOfAFingerStillExtracts) {
    // The host may download images in either row order; both are fingerprints.
    const Image image = fingers::RenderPress(12, 1);
    Image flipped;
    for (int y = 0; y < fingers::kHeight; ++y)
        std::copy_n(&image[size_t(fingers::kHeight - 1 - y) * fingers::kWidth], fingers::kWidth,
                    &flipped[size_t(y) * fingers::kWidth]);
    Features f;
    EXPECT_EQ(fingers::Extract(flipped, f), fingers::kCodeOk);
    // The same minimum as for presses the right way up.
    EXPECT_GE(f.count, 10);
}

} // namespace
