// Ridge endings and bifurcations on the skeleton, by crossing number, with the usual clean-up:
// points at the contact edge, short spurs and bridges, broken ridges and clusters are dropped.
#include "extraction.h"

#include "angles.h"

#include <algorithm>
#include <cmath>

namespace fingers {

namespace {

constexpr int kTraceLength = 12; // pixels followed along each branch
constexpr int kImageMargin = 10; // no minutiae this close to the image border
constexpr float kClusterDistance = 7;
constexpr float kBreakDistance = 16; // two endings facing each other across a gap

// Neighbour offsets clockwise from north.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

int CrossingNumber(const Skeleton &s, int x, int y) {
    int transitions = 0;
    for (int i = 0; i < 8; ++i) {
        int j = (i + 1) % 8;
        transitions += !s[size_t(y + kDy[i]) * kWidth + x + kDx[i]] &&
                       s[size_t(y + kDy[j]) * kWidth + x + kDx[j]];
    }
    return transitions;
}

struct Trace {
    float endX = 0, endY = 0;
    int length = 0;
    bool complete = false; // followed the full length without meeting a junction or end
};

// Follows the skeleton from (x, y) through the neighbour (nx, ny).
Trace Follow(const Skeleton &s, int x, int y, int nx, int ny) {
    Trace t;
    int px = x, py = y, ppx = -1, ppy = -1, cx = nx, cy = ny;
    for (t.length = 1; t.length < kTraceLength; ++t.length) {
        if (cx < 1 || cy < 1 || cx >= kWidth - 1 || cy >= kHeight - 1)
            break;
        if (CrossingNumber(s, cx, cy) != 2)
            break;
        // Next pixel: a set neighbour away from where we came from; failing that, any set
        // neighbour other than the last two pixels (a corner the thinning left thick).
        int bx = -1, by = -1, fx = -1, fy = -1;
        for (int i = 0; i < 8; ++i) {
            int qx = cx + kDx[i], qy = cy + kDy[i];
            if (!s[size_t(qy) * kWidth + qx])
                continue;
            if ((qx == px && qy == py) || (qx == ppx && qy == ppy))
                continue;
            if (std::abs(qx - px) <= 1 && std::abs(qy - py) <= 1) {
                fx = qx, fy = qy;
                continue;
            }
            if (bx < 0 || (kDx[i] == 0 || kDy[i] == 0))
                bx = qx, by = qy;
        }
        if (bx < 0)
            bx = fx, by = fy;
        if (bx < 0)
            break;
        ppx = px, ppy = py;
        px = cx, py = cy, cx = bx, cy = by;
    }
    t.complete = t.length >= kTraceLength;
    t.endX = float(cx);
    t.endY = float(cy);
    return t;
}

struct Candidate {
    float x, y, angle;
    MinutiaKind kind;
    float quality;
    bool dropped = false;
};

float Dist(const Candidate &a, const Candidate &b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Direction along the local ridge orientation that best agrees with the vector (vx, vy).
float AlongOrientation(const OrientationField &field, float x, float y, float vx, float vy) {
    float o = field.AngleAt(x + 0.5f, y + 0.5f);
    float ox = std::cos(o), oy = std::sin(o);
    return ox * vx + oy * vy >= 0 ? o : o + kPiF;
}

} // namespace

std::vector<Minutia> FindMinutiae(const Skeleton &s, const ForegroundMask &mask,
                                  const OrientationField &field) {
    std::vector<Candidate> found;
    for (int y = kImageMargin; y < kHeight - kImageMargin; ++y)
        for (int x = kImageMargin; x < kWidth - kImageMargin; ++x) {
            if (!s[size_t(y) * kWidth + x] || !mask.Interior(x, y))
                continue;
            int cn = CrossingNumber(s, x, y);
            if (cn != 1 && cn != 3)
                continue;
            // One branch per run of set neighbours.
            float vx = 0, vy = 0;
            bool spur = false;
            for (int i = 0; i < 8; ++i) {
                int j = (i + 7) % 8;
                bool on = s[size_t(y + kDy[i]) * kWidth + x + kDx[i]];
                bool before = s[size_t(y + kDy[j]) * kWidth + x + kDx[j]];
                if (!on || before)
                    continue;
                // Start of a run; prefer its edge-adjacent pixel if the run has one.
                int k = i;
                if (kDx[i] != 0 && kDy[i] != 0) {
                    int n = (i + 1) % 8;
                    if (s[size_t(y + kDy[n]) * kWidth + x + kDx[n]])
                        k = n;
                }
                Trace t = Follow(s, x, y, x + kDx[k], y + kDy[k]);
                if (!t.complete)
                    spur = true;
                float len = std::hypot(t.endX - x, t.endY - y);
                if (len > 0)
                    vx += (t.endX - x) / len, vy += (t.endY - y) / len;
            }
            if (spur)
                continue;
            Candidate c;
            c.x = float(x);
            c.y = float(y);
            c.kind = cn == 1 ? MinutiaKind::Ending : MinutiaKind::Bifurcation;
            // An ending points out of its ridge; a bifurcation towards its two arms.
            if (cn == 1)
                vx = -vx, vy = -vy;
            c.angle = AlongOrientation(field, c.x, c.y, vx, vy);
            c.quality = field.coherence[size_t(y / kCell) * kCellCols + x / kCell];
            found.push_back(c);
        }

    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = i + 1; j < found.size(); ++j) {
            Candidate &a = found[i], &b = found[j];
            float d = Dist(a, b);
            if (d < kClusterDistance) {
                a.dropped = b.dropped = true;
                continue;
            }
            // Two endings facing each other across a short gap: one broken ridge.
            if (d < kBreakDistance && a.kind == MinutiaKind::Ending &&
                b.kind == MinutiaKind::Ending &&
                std::abs(WrapPi(a.angle - b.angle)) > kPiF * 5 / 6) {
                float toB = std::atan2(b.y - a.y, b.x - a.x);
                if (std::abs(WrapPi(toB - a.angle)) < kPiF / 4)
                    a.dropped = b.dropped = true;
            }
        }
    std::vector<Candidate> kept;
    for (const Candidate &c : found)
        if (!c.dropped)
            kept.push_back(c);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate &a, const Candidate &b) { return a.quality > b.quality; });
    if (kept.size() > size_t(kMaxMinutiae))
        kept.resize(kMaxMinutiae);

    std::vector<Minutia> out;
    for (const Candidate &c : kept) {
        Minutia m;
        m.x = int16_t(c.x);
        m.y = int16_t(c.y);
        m.angle = ByteFromAngle(c.angle);
        m.kind = c.kind;
        m.quality = uint8_t(std::clamp(int(c.quality * 63 + 0.5f), 0, 63));
        out.push_back(m);
    }
    return out;
}

} // namespace fingers
