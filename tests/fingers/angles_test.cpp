/*
 * Checks the angle conversions, which divide the circle into 256 steps, against angles computed in
 * floating point, including the wrap at the ends of the range.
 */
#include "angles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Angles, StepsOfFollowsAtan2AllRoundTheCircle) {
    for (int i = 0; i < 3600; ++i) {
        const double a = i * 2 * fingers::kPi / 3600;
        for (double r : {1.0, 7.5, 300.0}) {
            const float dx = float(r * std::cos(a)), dy = float(r * std::sin(a));
            double diff = fingers::StepsOf(dx, dy) - a * 128 / fingers::kPi;
            // Drops whole turns: 0 against an expected 255.9 is a difference of 0.1, not -255.9.
            diff -= 256 * std::round(diff / 256);
            EXPECT_LE(std::abs(diff), 0.6) << "angle " << i / 10.0 << "°, radius " << r;
        }
    }
    EXPECT_EQ(fingers::StepsOf(0, 0), 0);
}

TEST(Angles, ByteRoundTripAndWrap) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(fingers::ByteFromAngle(fingers::AngleFromByte(uint8_t(b))), b);
    // A quarter turn back is -64 steps, which wraps to 256 - 64 = 192.
    EXPECT_EQ(fingers::ByteFromAngle(-fingers::kPiF / 2), 192);
    EXPECT_NEAR(fingers::WrapPi(3 * fingers::kPiF), -fingers::kPiF, 1e-5);
    EXPECT_NEAR(fingers::WrapPi(-0.5f), -0.5f, 1e-6);
}

} // namespace
