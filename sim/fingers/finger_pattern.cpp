/*
 * Derives the fixed traits of a synthetic finger from its number, and evaluates its orientation
 * field and ridge map at single points. MakeFingerPattern takes its draws from one generator
 * seeded with that number, so adding, removing or moving a draw changes the traits drawn after it.
 * Orientation combines those traits into an angle, and RidgeMap::At samples a filled map in the
 * same centred coordinates.
 */
#include "finger_pattern.h"

#include "angles.h"
#include "random.h"

#include <algorithm>
#include <cmath>

namespace fingers {

float FingerPattern::Orientation(float x, float y) const {
    // Zero-pole model: each core turns the field by half the angle seen from it, each delta
    // by minus half.
    float a = baseAngle;
    // One turn around a core adds pi in total, which is the same ridge orientation again, so the
    // jump of atan2 leaves no seam after the wrap below.
    for (const Point &c : cores)
        a += 0.5f * std::atan2(y - c.y, x - c.x);
    for (const Point &d : deltas)
        a -= 0.5f * std::atan2(y - d.y, x - d.x);
    if (archHeight > 0) {
        // Ridges along y = c - h(y) exp(-x^2 / 2w^2): rising in the middle, more so towards
        // the bottom of the finger.
        float h = archHeight * std::clamp(0.35f + (y + 150) / 300, 0.35f, 1.2f);
        // Derivative of that curve with h held fixed: h = 40, archWidth = 50 and x = 50 give 0.8 *
        // exp(-0.5), about 0.49, a tilt near 26 degrees.
        float slope =
            h * x / (archWidth * archWidth) * std::exp(-x * x / (2 * archWidth * archWidth));
        a += std::atan(slope);
    }
    for (const Wave &w : bends)
        a += w.amplitude * std::sin(w.kx * x + w.ky * y + w.phase);
    a = std::fmod(a, kPiF);
    // fmod keeps the sign, so -0.5 has to become about 2.64.
    return a < 0 ? a + kPiF : a;
}

FingerPattern MakeFingerPattern(uint32_t finger) {
    Random rng(finger, 0xF1A6E4);
    FingerPattern p;
    p.finger = finger;
    double pick = rng.Unit();
    // The limits are cumulative: a pick of 0.25 passes both arch limits and lands in LeftLoop,
    // which covers 0.10 to 0.40.
    p.pattern = pick < 0.05   ? PatternClass::Arch
                : pick < 0.10 ? PatternClass::TentedArch
                : pick < 0.40 ? PatternClass::LeftLoop
                : pick < 0.70 ? PatternClass::RightLoop
                              : PatternClass::Whorl;
    p.period = float(rng.Range(8.3, 10.0));
    p.halfWidth = float(rng.Range(98, 112));
    p.halfHeight = float(rng.Range(132, 150));
    auto jitter = [&](float v, float spread) { return v + float(rng.Range(-spread, spread)); };
    switch (p.pattern) {
    case PatternClass::Arch:
        p.archHeight = float(rng.Range(35, 55));
        p.archWidth = float(rng.Range(40, 60));
        break;
    case PatternClass::TentedArch:
        // Braces evaluate left to right, so x is drawn before y; plain call arguments would leave
        // that order open.
        p.cores.push_back({jitter(0, 15), jitter(0, 25)});
        p.deltas.push_back({jitter(0, 10), jitter(45, 10)});
        break;
    case PatternClass::LeftLoop:
        p.cores.push_back({jitter(-10, 15), jitter(-20, 25)});
        p.deltas.push_back({jitter(65, 15), jitter(70, 20)});
        break;
    case PatternClass::RightLoop:
        p.cores.push_back({jitter(10, 15), jitter(-20, 25)});
        p.deltas.push_back({jitter(-65, 15), jitter(70, 20)});
        break;
    case PatternClass::Whorl: {
        float cx = jitter(0, 12), cy = jitter(-15, 20), gap = float(rng.Range(8, 26));
        float tilt = float(rng.Range(0, kPi));
        // The cores lie on opposite sides of (cx, cy), 2 * gap apart, so half a turn of tilt
        // covers each arrangement.
        p.cores.push_back({cx + gap * std::cos(tilt), cy + gap * std::sin(tilt)});
        p.cores.push_back({cx - gap * std::cos(tilt), cy - gap * std::sin(tilt)});
        p.deltas.push_back({jitter(-75, 15), jitter(75, 20)});
        p.deltas.push_back({jitter(75, 15), jitter(75, 20)});
        break;
    }
    }
    p.baseAngle = float(rng.Range(-0.1, 0.1));
    for (int i = 0; i < 3; ++i) {
        float wavelength = float(rng.Range(120, 260)), dir = float(rng.Range(0, 2 * kPi));
        float k = 2 * kPiF / wavelength;
        p.bends.push_back({k * std::cos(dir), k * std::sin(dir), float(rng.Range(0, 2 * kPi)),
                           float(rng.Range(0.03, 0.12))});
    }
    return p;
}

float RidgeMap::At(float x, float y) const {
    float fx = x + kWidth / 2.0f, fy = y + kHeight / 2.0f;
    // Interpolation also reads the next column and row, hence the limits one short of the canvas.
    // The negated test turns away NaN as well, and points outside count as valley.
    if (!(fx >= 0 && fy >= 0 && fx < kWidth - 1 && fy < kHeight - 1))
        return -1;
    int ix = int(fx), iy = int(fy);
    float ax = fx - ix, ay = fy - iy;
    const float *row = &values[size_t(iy) * kWidth + ix];
    float top = row[0] + ax * (row[1] - row[0]);
    float bottom = row[kWidth] + ax * (row[kWidth + 1] - row[kWidth]);
    return top + ay * (bottom - top);
}

} // namespace fingers
