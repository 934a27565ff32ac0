// Each minutia's nearest neighbours in its own frame: distances and angles that do not change
// when the finger moves or turns on the sensor.
#include "extraction.h"

#include "angles.h"

#include <algorithm>
#include <cmath>

namespace fingers {

namespace {

constexpr float kMinNeighbourDistance = 6;
constexpr int kDistanceBins = 8; // of 5 pixels from the least distance; the last takes the rest
constexpr float kDistanceBin = 5;
constexpr int kBearingBins = 32;

// Bin (distance d, bearing b) is bit b of row d; rows 2k and 2k + 1 share word k of the four.
uint32_t RotateRow(uint32_t row, int by) {
    return (row << by) | (row >> (32 - by));
}

// The distance bins and the quick-test bits of a neighbourhood whose neighbours are filled in.
void Bin(Neighbourhood &h) {
    std::array<uint32_t, kDistanceBins> rows{};
    for (int k = 0; k < h.count; ++k) {
        int dBin = std::min(kDistanceBins - 1,
                            int((h.distance[size_t(k)] - kMinNeighbourDistance) / kDistanceBin));
        rows[size_t(dBin)] |= uint32_t(1) << (h.bearing[size_t(k)] * kBearingBins / 256);
    }
    // `near`: each set bin with its neighbours in distance and (round) bearing.
    for (int d = 0; d < kDistanceBins; ++d) {
        uint32_t around = rows[size_t(d)];
        if (d > 0)
            around |= rows[size_t(d - 1)];
        if (d + 1 < kDistanceBins)
            around |= rows[size_t(d + 1)];
        h.shape[size_t(d >> 1)] |= uint64_t(rows[size_t(d)]) << ((d & 1) * 32);
        h.near[size_t(d >> 1)] |=
            uint64_t(around | RotateRow(around, 1) | RotateRow(around, kBearingBins - 1))
            << ((d & 1) * 32);
    }
}

// Neighbour k of minutia m is minutia o, at the squared distance d2.
void SetNeighbour(Neighbourhood &h, int k, const Minutia &m, const Minutia &o, int index, float d2,
                  uint8_t bearing) {
    h.distance[size_t(k)] = std::sqrt(d2);
    h.bearing[size_t(k)] = bearing;
    h.turn[size_t(k)] = uint8_t(o.angle - m.angle);
    h.index[size_t(k)] = uint8_t(index);
}

} // namespace

void PackNeighbours(const Features &f, PackedNeighbours &out) {
    out.clear();
    for (int i = 0; i < f.count; ++i) {
        const Neighbourhood &h = f.neighbours[size_t(i)];
        out.push_back(uint8_t(h.count));
        for (int k = 0; k < h.count; ++k) {
            out.push_back(h.index[size_t(k)]);
            out.push_back(h.bearing[size_t(k)]);
        }
    }
}

void RestoreNeighbourhoods(Features &f, const PackedNeighbours &packed) {
    size_t at = 0;
    for (int i = 0; i < f.count; ++i) {
        const Minutia &m = f.minutiae[size_t(i)];
        Neighbourhood &h = f.neighbours[size_t(i)];
        h = Neighbourhood{};
        h.count = at < packed.size() ? std::min<int>(packed[at++], kNeighbours) : 0;
        for (int k = 0; k < h.count && at + 2 <= packed.size(); ++k, at += 2) {
            const int j = std::min<int>(packed[at], f.count - 1);
            const Minutia &o = f.minutiae[size_t(j)];
            // As DeriveNeighbourhoods computes it, to the last bit.
            const float dx = float(o.x) - float(m.x), dy = float(o.y) - float(m.y);
            SetNeighbour(h, k, m, o, j, dx * dx + dy * dy, packed[at + 1]);
        }
        Bin(h);
    }
}

void DeriveNeighbourhoods(Features &f) {
    f.count = std::clamp(f.count, 0, kMaxMinutiae);
    constexpr float kMinSquared = kMinNeighbourDistance * kMinNeighbourDistance;
    // Minutiae in order of height: the search for the nearest ones walks up and down from
    // each and stops where the height difference alone is too large.
    std::array<uint8_t, kMaxMinutiae> order;
    std::array<float, kMaxMinutiae> xs, ys; // in that order
    for (int j = 0; j < f.count; ++j)
        order[size_t(j)] = uint8_t(j);
    std::sort(order.begin(), order.begin() + f.count, [&](uint8_t p, uint8_t q) {
        return f.minutiae[p].y != f.minutiae[q].y ? f.minutiae[p].y < f.minutiae[q].y : p < q;
    });
    for (int k = 0; k < f.count; ++k) {
        xs[size_t(k)] = f.minutiae[order[size_t(k)]].x;
        ys[size_t(k)] = f.minutiae[order[size_t(k)]].y;
    }
    for (int s = 0; s < f.count; ++s) {
        const int i = order[size_t(s)];
        const Minutia &m = f.minutiae[size_t(i)];
        const float mx = xs[size_t(s)], my = ys[size_t(s)];
        // The nearest kNeighbours, kept sorted by insertion.
        std::array<float, kNeighbours> nearD2;
        std::array<int, kNeighbours> nearIndex;
        int n = 0;
        float worst = 1e30f;
        auto consider = [&](int k) {
            float dx = xs[size_t(k)] - mx, dy = ys[size_t(k)] - my;
            const float d2 = dx * dx + dy * dy;
            if (d2 < kMinSquared || d2 >= worst)
                return;
            int at = n < kNeighbours ? n++ : kNeighbours - 1;
            while (at > 0 && nearD2[size_t(at - 1)] > d2) {
                nearD2[size_t(at)] = nearD2[size_t(at - 1)];
                nearIndex[size_t(at)] = nearIndex[size_t(at - 1)];
                --at;
            }
            nearD2[size_t(at)] = d2;
            nearIndex[size_t(at)] = order[size_t(k)];
            if (n == kNeighbours)
                worst = nearD2[kNeighbours - 1];
        };
        for (int up = s - 1, down = s + 1; up >= 0 || down < f.count;) {
            bool any = false;
            if (up >= 0) {
                float dy = my - ys[size_t(up)];
                if (dy * dy < worst)
                    consider(up--), any = true;
                else
                    up = -1;
            }
            if (down < f.count) {
                float dy = ys[size_t(down)] - my;
                if (dy * dy < worst)
                    consider(down++), any = true;
                else
                    down = f.count;
            }
            if (!any)
                break;
        }
        Neighbourhood &h = f.neighbours[size_t(i)];
        h = Neighbourhood{};
        h.count = n;
        for (int k = 0; k < n; ++k) {
            const int j = nearIndex[size_t(k)];
            const Minutia &o = f.minutiae[size_t(j)];
            SetNeighbour(h, k, m, o, j, nearD2[size_t(k)],
                         uint8_t(StepsOf(float(o.x - m.x), float(o.y - m.y)) - m.angle));
        }
        Bin(h);
    }
    for (int i = f.count; i < kMaxMinutiae; ++i)
        f.neighbours[size_t(i)] = Neighbourhood{};
}

} // namespace fingers
