// The fixed traits of one synthetic finger: pattern class, singular points, ridge period, the
// orientation field they make, and its grown ridge map.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace fingers {

enum class PatternClass { Arch, TentedArch, LeftLoop, RightLoop, Whorl };

struct Point {
    float x = 0, y = 0;
};

// Finger coordinates: origin at the centre of the contact ellipse, x right, y down (towards
// the palm), pixels at the sensor's resolution.
struct FingerPattern {
    PatternClass pattern = PatternClass::LeftLoop;
    std::vector<Point> cores, deltas;
    float baseAngle = 0;  // ridge orientation far from the singular points
    float archHeight = 0; // plain arch: how far the ridges rise in the middle (pixels)
    float archWidth = 50;
    float period = 9;      // ridge period in pixels
    float halfWidth = 100; // semi-axes of the contact ellipse
    float halfHeight = 140;
    // Smooth individual bend of the orientation field: sum of a few waves.
    struct Wave {
        float kx, ky, phase, amplitude;
    };
    std::vector<Wave> bends;
    uint32_t finger = 0;

    // Ridge orientation (0 .. pi, from +x towards +y) at a point in finger coordinates.
    float Orientation(float x, float y) const;
};

FingerPattern MakeFingerPattern(uint32_t finger);

// The ridge map of a finger over its canvas: values near +1 on ridges, near -1 in valleys.
struct RidgeMap {
    static constexpr int kWidth = 256, kHeight = 336; // canvas, centred on the finger centre
    std::vector<float> values;                        // kWidth * kHeight, row by row
    float At(float x, float y) const;                 // bilinear, finger coordinates
};

// The grown ridge map of a finger; recent fingers are kept, so repeated presses are cheap.
std::shared_ptr<const RidgeMap> FingerRidges(const FingerPattern &pattern);

} // namespace fingers
