// One press of a synthetic finger on the sensor, and the empty sensor.
#include "fingers.h"

#include "angles.h"
#include "finger_pattern.h"
#include "random.h"

#include <algorithm>
#include <cmath>

namespace fingers {

namespace {

// How a finger lies on the sensor this time.
struct PressPose {
    float centreX, centreY, cosA, sinA;
    float pressure;            // 0 light and dry .. 1 heavy
    float scale;               // contact size against the finger's full contact area
    bool partial;              // one side of the finger lifted
    float cutNx, cutNy, cutAt; // lifted side: finger coordinates with n.p > cutAt
    float edgeBump[4];         // unevenness of the contact edge
    float warpX[3], warpY[3];  // mild skin stretch
    float noise;
    float dryPhase[3];

    // Finger coordinates of image point (u, v).
    void ToFinger(float u, float v, float &x, float &y) const {
        float du = u - centreX, dv = v - centreY;
        x = cosA * du + sinA * dv;
        y = -sinA * du + cosA * dv;
    }
};

PressPose MakePose(uint32_t finger, uint32_t press) {
    Random rng(finger, press, 0x9E55);
    PressPose p{};
    p.centreX = kWidth / 2.0f + float(rng.Range(-20, 20));
    p.centreY = kHeight / 2.0f + 8 + float(rng.Range(-20, 20));
    float angle = float(rng.Range(-15, 15)) * kPiF / 180;
    p.cosA = std::cos(angle);
    p.sinA = std::sin(angle);
    p.pressure = float(rng.Range(0, 1));
    p.scale = 0.86f + 0.14f * p.pressure;
    p.partial = rng.Unit() < 0.25;
    float cut = float(rng.Range(0, 2 * kPi));
    p.cutNx = std::cos(cut);
    p.cutNy = std::sin(cut);
    p.cutAt = float(rng.Range(45, 80));
    for (float &b : p.edgeBump)
        b = float(rng.Range(0, 2 * kPi));
    for (int i = 0; i < 3; ++i) {
        p.warpX[i] = float(rng.Range(0, 2 * kPi));
        p.warpY[i] = float(rng.Range(0, 2 * kPi));
        p.dryPhase[i] = float(rng.Range(0, 2 * kPi));
    }
    p.noise = float(rng.Range(2.5, 8));
    return p;
}

float SmoothStep(float lo, float hi, float v) {
    float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Slowly varying parts of a press (skin stretch, contact edge, dryness), worked out on a
// coarse grid and interpolated, so that each pixel costs no trigonometry.
struct SlowParts {
    static constexpr int kStep = 8, kCols = kWidth / kStep + 2, kRows = kHeight / kStep + 2;
    std::array<float, kCols * kRows> warpX{}, warpY{}, bump{}, dry{};

    SlowParts(const PressPose &pose, float ax, float ay) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                float x, y;
                pose.ToFinger(float(c * kStep), float(r * kStep), x, y);
                const size_t i = size_t(r) * kCols + c;
                // Skin stretch of up to two pixels, growing away from the centre.
                float reach = std::min(1.0f, std::hypot(x / ax, y / ay));
                warpX[i] = 2 * reach * std::sin(x * 0.021f + y * 0.013f + pose.warpX[0]);
                warpY[i] = 2 * reach * std::sin(x * 0.017f - y * 0.019f + pose.warpY[0]);
                float theta = std::atan2(y / ay, x / ax);
                bump[i] = 1 + 0.03f * std::sin(3 * theta + pose.edgeBump[0]) +
                          0.02f * std::sin(5 * theta + pose.edgeBump[1]);
                dry[i] = std::max(0.0f, std::sin(x * 0.07f + pose.dryPhase[0]) *
                                            std::sin(y * 0.05f + pose.dryPhase[1]));
            }
    }
    // Bilinear at image pixel (u, v).
    static float At(const std::array<float, kCols * kRows> &grid, int u, int v) {
        const int c = u / kStep, r = v / kStep;
        const float fx = float(u % kStep) / kStep, fy = float(v % kStep) / kStep;
        const float *p = &grid[size_t(r) * kCols + c];
        float top = p[0] + fx * (p[1] - p[0]), bottom = p[kCols] + fx * (p[kCols + 1] - p[kCols]);
        return top + fy * (bottom - top);
    }
};

} // namespace

Image RenderPress(uint32_t finger, uint32_t press) {
    const FingerPattern pattern = MakeFingerPattern(finger);
    const auto ridges = FingerRidges(pattern);
    const PressPose pose = MakePose(finger, press);
    Random noise(finger, press, 0x401CE);

    const float threshold = 0.15f - 0.3f * pose.pressure; // heavier press, broader ridges
    const float ridgeGrey = 35 + 55 * (1 - pose.pressure), valleyGrey = 212, background = 244;
    const float ax = pattern.halfWidth * pose.scale, ay = pattern.halfHeight * pose.scale;
    const SlowParts slow(pose, ax, ay);
    Image image;
    for (int v = 0; v < kHeight; ++v)
        for (int u = 0; u < kWidth; ++u) {
            float x, y;
            pose.ToFinger(float(u), float(v), x, y);
            // Contact: inside the (slightly uneven) ellipse, soft at its edge.
            float radial = std::sqrt((x * x) / (ax * ax) + (y * y) / (ay * ay)) /
                           SlowParts::At(slow.bump, u, v);
            float contact = 1 - SmoothStep(0.93f, 1.03f, radial);
            if (pose.partial)
                contact *= 1 - SmoothStep(-6, 6, x * pose.cutNx + y * pose.cutNy - pose.cutAt);

            float grey = background;
            if (contact > 0) {
                float m = ridges->At(x + SlowParts::At(slow.warpX, u, v),
                                     y + SlowParts::At(slow.warpY, u, v));
                // Dry patches: ridges touch less and come out lighter and thinner.
                float local =
                    threshold + 0.15f * (1 - pose.pressure) * SlowParts::At(slow.dry, u, v);
                float ink = SmoothStep(local - 0.35f, local + 0.35f, m);
                float skin = valleyGrey + (ridgeGrey - valleyGrey) * ink;
                grey = background + (skin - background) * contact;
            }
            grey += pose.noise * float(noise.Normalish());
            image[size_t(v) * kWidth + u] = uint8_t(std::clamp(std::lround(grey), 0L, 255L));
        }
    return image;
}

Image EmptySensor(uint32_t seed) {
    Random noise(seed, 0xE3B7);
    float base = float(noise.Range(238, 248)), tilt = float(noise.Range(-4, 4));
    Image image;
    for (int v = 0; v < kHeight; ++v)
        for (int u = 0; u < kWidth; ++u) {
            float grey =
                base + tilt * (u - kWidth / 2.0f) / kWidth + 2.0f * float(noise.Normalish());
            image[size_t(v) * kWidth + u] = uint8_t(std::clamp(std::lround(grey), 0L, 255L));
        }
    return image;
}

} // namespace fingers
