#include "gabor_bank.h"

#include "angles.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace fingers {

namespace {

GaborBank BuildBank(float period, int radius) {
    GaborBank bank;
    bank.radius = radius;
    bank.side = 2 * radius + 1;
    // Envelope in proportion to the period: a few ridges long, about one period wide.
    const float sigmaAlong = 0.45f * period, sigmaAcross = 0.38f * period;
    for (int k = 0; k < kGaborOrientations; ++k) {
        const float phi = float(k) * kPiF / kGaborOrientations;
        const float c = std::cos(phi), s = std::sin(phi);
        std::vector<float> g(size_t(bank.side) * bank.side), envelope(g.size());
        float sum = 0, envelopeSum = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                float along = dx * c + dy * s, across = -dx * s + dy * c;
                float e = std::exp(-0.5f * (along * along / (sigmaAlong * sigmaAlong) +
                                            across * across / (sigmaAcross * sigmaAcross)));
                size_t at = size_t(dy + radius) * bank.side + size_t(dx + radius);
                envelope[at] = e;
                g[at] = e * std::cos(2 * kPiF * across / period);
                sum += g[at];
                envelopeSum += e;
            }
        // Remove the mean under the envelope so that flat grey answers 0, then scale so that
        // a unit cosine across the ridges answers 1.
        float gain = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                float across = -dx * s + dy * c;
                size_t at = size_t(dy + radius) * bank.side + size_t(dx + radius);
                g[at] -= envelope[at] * sum / envelopeSum;
                gain += g[at] * std::cos(2 * kPiF * across / period);
            }
        for (float &v : g)
            v /= gain;
        bank.kernels[size_t(k)] = std::move(g);
    }
    return bank;
}

} // namespace

const GaborBank &GetGaborBank(float period, int radius) {
    // Periods are kept in steps of 1/8 pixel so that only a handful of banks ever exist.
    const int key = int(std::lround(period * 8)) * 64 + radius;
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<GaborBank>> banks;
    std::lock_guard lock(mutex);
    auto &slot = banks[key];
    if (!slot)
        slot = std::make_unique<GaborBank>(BuildBank(float(key / 64) / 8, radius));
    return *slot;
}

int GaborIndex(float angle) {
    float steps = angle * kGaborOrientations / kPiF;
    int k = int(std::lround(steps)) % kGaborOrientations;
    return k < 0 ? k + kGaborOrientations : k;
}

} // namespace fingers
