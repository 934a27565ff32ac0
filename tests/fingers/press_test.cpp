/*
 * Checks the synthetic sensor images first and then the finger detector that is run on them.
 * RenderPress and EmptySensor must be repeatable, vary with their numbers and show dark ridges on
 * a light ground; HasFinger must then accept the presses and refuse empty, flat or barely covered
 * images. An image is a row-by-row array of grey bytes, indexed as y * kWidth + x.
 */
#include "fingers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using fingers::Image;

TEST(RenderPress, SameFingerAndPressGiveTheSameImage) {
    // FeaturesOf stores features by finger and press number alone, which makes sense only if those
    // two numbers fix the image.
    EXPECT_EQ(fingers::RenderPress(7, 3), fingers::RenderPress(7, 3));
    EXPECT_EQ(fingers::EmptySensor(5), fingers::EmptySensor(5));
}

TEST(RenderPress, PressesAndFingersDiffer) {
    // Each comparison with this image changes one number, so neither finger nor press can be
    // ignored.
    const Image a = fingers::RenderPress(7, 1);
    EXPECT_NE(a, fingers::RenderPress(7, 2));
    EXPECT_NE(a, fingers::RenderPress(8, 1));
    EXPECT_NE(fingers::EmptySensor(1), fingers::EmptySensor(2));
}

TEST(RenderPress, FingerIsDarkAgainstAWhiteBackground) {
    const Image image = fingers::RenderPress(11, 4);
    // Corners are background, the middle holds ridges (dark) and valleys (light).
    auto mean = [&](int x0, int y0, int side) {
        long sum = 0;
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x)
                sum += image[size_t(y) * fingers::kWidth + x];
        return double(sum) / (side * side);
    };
    EXPECT_GT(mean(0, 0, 8), 220);
    EXPECT_GT(mean(fingers::kWidth - 8, 0, 8), 220);
    // Covers rows 140 to 149 over the full width, since the end iterator is exclusive. The bounds
    // below put the darkest and lightest pixels at least 52 levels apart.
    const auto [lo, hi] = std::minmax_element(image.begin() + 140 * fingers::kWidth,
                                              image.begin() + 150 * fingers::kWidth);
    EXPECT_LT(*lo, 120);
    EXPECT_GT(*hi, 170);
}

TEST(HasFinger, TellsPressesFromEmptyAndFlatImages) {
    // 4000000000 is above the largest signed 32-bit value, so finger numbers must work as
    // unsigned.
    for (uint32_t finger : {1u, 2u, 3u, 50u, 4000000000u})
        for (uint32_t press : {1u, 9u})
            EXPECT_TRUE(fingers::HasFinger(fingers::RenderPress(finger, press)))
                << "finger " << finger << " press " << press;
    for (uint32_t seed : {0u, 1u, 77u})
        EXPECT_FALSE(fingers::HasFinger(fingers::EmptySensor(seed)));
    Image flat;
    for (uint8_t grey : {0, 128, 255}) {
        flat.fill(grey);
        EXPECT_FALSE(fingers::HasFinger(flat)) << int(grey);
    }
}

TEST(HasFinger, ASmallSmudgeIsNotAFinger) {
    Image image = fingers::EmptySensor(3);
    // The 1600 copied pixels are real ridges at their own place in the image, so local ridge
    // contrast alone must not count as a finger.
    const Image press = fingers::RenderPress(5, 1);
    // Keep a 40 x 40 piece of the finger only.
    for (int y = 120; y < 160; ++y)
        for (int x = 110; x < 150; ++x)
            image[size_t(y) * fingers::kWidth + x] = press[size_t(y) * fingers::kWidth + x];
    EXPECT_FALSE(fingers::HasFinger(image));
}

} // namespace
