// Grows the ridge map of a finger: random noise filtered again and again by Gabor kernels that
// follow the finger's orientation field settles into ridges of the finger's period, with the
// endings and bifurcations that such growth leaves where ridges must appear or vanish.
// Growth runs at half resolution (a quarter of the work); one pass at full resolution then
// smooths the enlarged map.
#include "finger_pattern.h"

#include "gabor_bank.h"
#include "random.h"

#include <algorithm>
#include <list>
#include <mutex>

namespace fingers {

namespace {

constexpr int kGrowthRounds = 6;
constexpr float kGrowthGain = 1.6f;
constexpr int kHalfRadius = 4, kFullRadius = 6;
constexpr int kKeptFingers = 16;

// A grid of values with the kernel index of each point (-1: outside the finger).
struct Field {
    int width, height;
    std::vector<float> values;
    std::vector<int16_t> kernel;
};

Field MakeField(const FingerPattern &pattern, int width, int height, float scale, int radius) {
    Field f{width, height, std::vector<float>(size_t(width) * height, 0.0f),
            std::vector<int16_t>(size_t(width) * height, -1)};
    const float ax = pattern.halfWidth + 10, ay = pattern.halfHeight + 10;
    for (int y = radius; y < height - radius; ++y)
        for (int x = radius; x < width - radius; ++x) {
            // Finger coordinates of this point.
            float fx = (x - width / 2.0f) * scale, fy = (y - height / 2.0f) * scale;
            if ((fx * fx) / (ax * ax) + (fy * fy) / (ay * ay) > 1)
                continue;
            f.kernel[size_t(y) * width + x] = int16_t(GaborIndex(pattern.Orientation(fx, fy)));
        }
    return f;
}

// One filtering round: every point inside takes the clipped, amplified kernel answer.
void Filter(const GaborBank &bank, const Field &in, std::vector<float> &out) {
    const int r = bank.radius, side = bank.side, w = in.width;
    for (int y = r; y < in.height - r; ++y)
        for (int x = r; x < w - r; ++x) {
            const size_t at = size_t(y) * w + x;
            if (in.kernel[at] < 0)
                continue;
            const float *k = bank.kernels[size_t(in.kernel[at])].data();
            const float *src = &in.values[at - size_t(r) * w - r];
            float sum = 0;
            for (int row = 0; row < side; ++row, src += w, k += side)
                for (int c = 0; c < side; ++c)
                    sum += k[c] * src[c];
            out[at] = std::clamp(sum * kGrowthGain, -1.0f, 1.0f);
        }
}

std::shared_ptr<RidgeMap> GrowRidges(const FingerPattern &pattern) {
    constexpr int W = RidgeMap::kWidth, H = RidgeMap::kHeight;
    Field half = MakeField(pattern, W / 2, H / 2, 2.0f, kHalfRadius);
    Random rng(pattern.finger, 0x5EED);
    for (size_t i = 0; i < half.values.size(); ++i)
        if (half.kernel[i] >= 0)
            half.values[i] = float(rng.Range(-1, 1));
    const GaborBank &halfBank = GetGaborBank(pattern.period / 2, kHalfRadius);
    std::vector<float> next(half.values.size(), 0.0f);
    for (int round = 0; round < kGrowthRounds; ++round) {
        Filter(halfBank, half, next);
        std::swap(half.values, next);
    }

    // Enlarge (bilinear) and smooth once at full resolution, with the kernels of the
    // half-resolution points (the orientation changes little over two pixels).
    Field full{W, H, std::vector<float>(size_t(W) * H, 0.0f),
               std::vector<int16_t>(size_t(W) * H, -1)};
    for (int y = kFullRadius; y < H - kFullRadius; ++y)
        for (int x = kFullRadius; x < W - kFullRadius; ++x)
            full.kernel[size_t(y) * W + x] = half.kernel[size_t(y / 2) * half.width + x / 2];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float hx = std::clamp(x * 0.5f - 0.25f, 0.0f, float(half.width - 1.001f));
            float hy = std::clamp(y * 0.5f - 0.25f, 0.0f, float(half.height - 1.001f));
            int ix = int(hx), iy = int(hy);
            float fx = hx - ix, fy = hy - iy;
            const float *p = &half.values[size_t(iy) * half.width + ix];
            float top = p[0] + fx * (p[1] - p[0]);
            float bottom = p[half.width] + fx * (p[half.width + 1] - p[half.width]);
            full.values[size_t(y) * W + x] = top + fy * (bottom - top);
        }
    std::vector<float> smooth(full.values.size(), -1.0f);
    Filter(GetGaborBank(pattern.period, kFullRadius), full, smooth);
    auto map = std::make_shared<RidgeMap>();
    map->values = std::move(smooth);
    for (size_t i = 0; i < map->values.size(); ++i)
        if (full.kernel[i] < 0)
            map->values[i] = -1;
    return map;
}

} // namespace

std::shared_ptr<const RidgeMap> FingerRidges(const FingerPattern &pattern) {
    static std::mutex mutex;
    static std::list<std::pair<uint32_t, std::shared_ptr<const RidgeMap>>> recent;
    {
        std::lock_guard lock(mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it)
            if (it->first == pattern.finger) {
                recent.splice(recent.begin(), recent, it);
                return recent.front().second;
            }
    }
    std::shared_ptr<const RidgeMap> map = GrowRidges(pattern);
    std::lock_guard lock(mutex);
    recent.emplace_front(pattern.finger, map);
    if (recent.size() > kKeptFingers)
        recent.pop_back();
    return map;
}

} // namespace fingers
