// Angle helpers shared by rendering, extraction and matching.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace fingers {

constexpr double kPi = std::numbers::pi;
constexpr float kPiF = std::numbers::pi_v<float>;

// Wraps an angle into [-pi, pi).
inline float WrapPi(float a) {
    a = std::fmod(a + kPiF, 2 * kPiF);
    if (a < 0)
        a += 2 * kPiF;
    return a - kPiF;
}

inline float AngleFromByte(uint8_t b) {
    return float(b) * (2 * kPiF / 256.0f);
}

inline uint8_t ByteFromAngle(float a) {
    float turns = a / (2 * kPiF);
    turns -= std::floor(turns);
    return uint8_t(int(std::lround(turns * 256.0f)) & 255);
}

// Direction of (dx, dy) in 256 steps a turn, to within about a tenth of a step; much cheaper
// than atan2 and plenty for directions that are stored in steps anyway.
inline uint8_t StepsOf(float dx, float dy) {
    float ax = std::abs(dx), ay = std::abs(dy);
    if (ax == 0 && ay == 0)
        return 0;
    // atan on [0, 1] by a short polynomial fit, in steps (32 steps are 45°).
    bool swap = ay > ax;
    float t = swap ? ax / ay : ay / ax;
    float a = t * (0.7853982f + 0.2447f * (1 - t) + 0.0663f * t * (1 - t)) * (128 / kPiF);
    if (swap)
        a = 64 - a;
    if (dx < 0)
        a = 128 - a;
    if (dy < 0)
        a = 256 - a;
    return uint8_t(int(a + 0.5f) & 255);
}

} // namespace fingers
