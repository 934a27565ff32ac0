// Minutiae matching: candidate pairs whose neighbourhoods agree propose alignments; each is
// checked by pairing all minutiae one to one within a tolerance, refined once, and scored by
// how many paired minutiae there are against how many could have been paired.
#include "matcher.h"

#include "angles.h"

#include <algorithm>
#include <cmath>

namespace fingers {

namespace {

constexpr int kMaxRotationSteps = 32; // 45°: presses turn by up to ±15° each, with room
constexpr float kMaxShift = 90;       // pixels a minutia moves between two presses, at most
constexpr float kPairDistance = 5;    // pixels across the ridge for two paired minutiae
constexpr float kAlongScale = 0.4f;   // (across / along tolerance) squared: more along a ridge
constexpr int kPairAngleSteps = 12;   // about 17° between paired directions
constexpr int kAnchors = 6;           // alignments tried
constexpr int kMinOverlap = 12;       // floor of the counts that the score divides by
// Neighbourhood agreement: distance within 4 px + 8 %, bearing 12 steps, turn 16 steps.
constexpr float kNbDist = 4, kNbDistRel = 0.08f, kNbBearing = 12, kNbTurn = 16;
constexpr int kMinCommonBins = 3;             // quick test: neighbours in agreeing bins
constexpr float kMinAnchorSimilarity = 0.35f; // no alignment is tried from weaker anchors
constexpr int kTrustedPairs = 10;             // fewer paired minutiae lower the score
constexpr float kPairWeightBase = 0.3f;       // weight of a pair whose neighbourhoods disagree

const std::array<float, 256> kCos = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = std::cos(float(i) * kPiF / 128);
    return t;
}();
const std::array<float, 256> kSin = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = std::sin(float(i) * kPiF / 128);
    return t;
}();

inline int StepDiff(uint8_t a, uint8_t b) {
    return int(int8_t(uint8_t(a - b)));
}

// How well the neighbourhoods of two minutiae agree, 0 .. 1.
float LocalSimilarity(const Neighbourhood &p, const Neighbourhood &q) {
    const float invBearing = 1 / kNbBearing, invTurn = 1 / kNbTurn;
    const int maxBearing = int(kNbBearing), maxTurn = int(kNbTurn);
    float total = 0;
    for (int i = 0; i < p.count; ++i) {
        float best = 0;
        const float pd = p.distance[size_t(i)];
        const float invDistance = 1 / (kNbDist + kNbDistRel * pd);
        const uint8_t pb = p.bearing[size_t(i)], pt = p.turn[size_t(i)];
        for (int j = 0; j < q.count; ++j) {
            int db = std::abs(StepDiff(pb, q.bearing[size_t(j)]));
            if (db >= maxBearing)
                continue;
            int dt = std::abs(StepDiff(pt, q.turn[size_t(j)]));
            if (dt >= maxTurn)
                continue;
            float dd = std::abs(pd - q.distance[size_t(j)]) * invDistance;
            float worst = std::max(dd, std::max(float(db) * invBearing, float(dt) * invTurn));
            best = std::max(best, 1 - worst);
        }
        total += best;
    }
    return total * (1.0f / kNeighbours);
}

// Quick test before LocalSimilarity: do at least two neighbours fall into agreeing bins?
int BitCount(uint64_t v) {
    // Portable bit count (the instruction is not in every x86-64).
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((v * 0x0101010101010101ull) >> 56);
}

bool MaySimilar(const Neighbourhood &p, const Neighbourhood &q) {
    int common = BitCount(p.near[0] & q.shape[0]) + BitCount(p.near[1] & q.shape[1]) +
                 BitCount(p.near[2] & q.shape[2]) + BitCount(p.near[3] & q.shape[3]);
    return common >= kMinCommonBins;
}

struct Anchor {
    float similarity;
    int a, b;
};

// B's minutiae sorted into a coarse grid, so that pairing looks at a few cells only.
struct Grid {
    static constexpr int kCellSide = 16, kCols = kWidth / kCellSide + 1,
                         kRows = kHeight / kCellSide + 1;
    std::array<uint8_t, kCols * kRows + 1> start{};
    std::array<uint8_t, kMaxMinutiae> order{};
    explicit Grid(const Features &b) {
        std::array<uint8_t, kCols * kRows> counts{};
        for (int j = 0; j < b.count; ++j)
            ++counts[size_t(CellOf(b.minutiae[size_t(j)]))];
        int at = 0;
        for (int c = 0; c < kCols * kRows; ++c)
            start[size_t(c)] = uint8_t(at), at += counts[size_t(c)];
        start[kCols * kRows] = uint8_t(at);
        std::array<uint8_t, kCols * kRows> fill{};
        for (int j = 0; j < b.count; ++j) {
            int c = CellOf(b.minutiae[size_t(j)]);
            order[size_t(start[size_t(c)] + fill[size_t(c)]++)] = uint8_t(j);
        }
    }
    static int CellOf(const Minutia &m) {
        int cx = std::clamp(m.x / kCellSide, 0, kCols - 1),
            cy = std::clamp(m.y / kCellSide, 0, kRows - 1);
        return cy * kCols + cx;
    }
};

struct Pairing {
    int matched = 0;
    float sumAngle = 0, sumX = 0, sumY = 0; // residuals, for refinement
    std::array<int8_t, kMaxMinutiae> partner{};
};

int RotationSteps(float rotation) {
    return int(std::lround(rotation * 128 / kPiF));
}

// Pairs minutiae of A (mapped by `al`) with those of B, one to one, nearest first.
Pairing PairUp(const Features &a, const Features &b, const Grid &grid, const Alignment &al) {
    Pairing p;
    p.partner.fill(-1);
    std::array<uint8_t, kMaxMinutiae> used{};
    const int rot = RotationSteps(al.rotation);
    const float d2max = kPairDistance * kPairDistance;
    for (int i = 0; i < a.count; ++i) {
        const Minutia &m = a.minutiae[size_t(i)];
        float x, y;
        MapPoint(al, m.x, m.y, x, y);
        const uint8_t angle = uint8_t(m.angle + rot);
        int best = -1;
        float bestD2 = d2max;
        const float reach = kPairDistance / std::sqrt(kAlongScale);
        // Cell numbers from a positive offset, so that truncation rounds down.
        constexpr float kOffset = 64 * Grid::kCellSide;
        int cx0 = int((x - reach + kOffset) / Grid::kCellSide) - 64;
        int cx1 = int((x + reach + kOffset) / Grid::kCellSide) - 64;
        int cy0 = int((y - reach + kOffset) / Grid::kCellSide) - 64;
        int cy1 = int((y + reach + kOffset) / Grid::kCellSide) - 64;
        if (cx1 < 0 || cy1 < 0 || cx0 >= Grid::kCols || cy0 >= Grid::kRows)
            continue;
        cx0 = std::max(cx0, 0), cy0 = std::max(cy0, 0);
        cx1 = std::min(cx1, Grid::kCols - 1), cy1 = std::min(cy1, Grid::kRows - 1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) {
                int c = cy * Grid::kCols + cx;
                for (int k = grid.start[size_t(c)]; k < grid.start[size_t(c + 1)]; ++k) {
                    int j = grid.order[size_t(k)];
                    if (used[size_t(j)])
                        continue;
                    const Minutia &n = b.minutiae[size_t(j)];
                    // Along its ridge a minutia shifts more than across (where the next ridge
                    // is a period away): an ellipse of tolerance around each B minutia.
                    float dx = n.x - x, dy = n.y - y;
                    float along = dx * kCos[n.angle] + dy * kSin[n.angle];
                    float across = -dx * kSin[n.angle] + dy * kCos[n.angle];
                    float d2 = along * along * kAlongScale + across * across;
                    if (d2 >= bestD2)
                        continue;
                    if (std::abs(StepDiff(n.angle, angle)) > kPairAngleSteps)
                        continue;
                    best = j;
                    bestD2 = d2;
                }
            }
        if (best < 0)
            continue;
        used[size_t(best)] = 1;
        p.partner[size_t(i)] = int8_t(best);
        ++p.matched;
        const Minutia &n = b.minutiae[size_t(best)];
        p.sumAngle += float(StepDiff(n.angle, angle)) * kPiF / 128;
        p.sumX += n.x - x;
        p.sumY += n.y - y;
    }
    return p;
}

bool InContact(const Features &f, float x, float y) {
    if (x < 0 || y < 0)
        return false;
    int bx = int(x / kBlockSize), by = int(y / kBlockSize);
    if (bx < 0 || by < 0 || bx >= kBlockCols || by >= kBlockRows)
        return false;
    return (f.contact[size_t(by)] >> bx) & 1;
}

bool HasContactMap(const Features &f) {
    for (uint16_t row : f.contact)
        if (row)
            return true;
    return false;
}

void SetRotation(Alignment &al, float rotation) {
    al.rotation = rotation;
    al.cosR = std::cos(rotation);
    al.sinR = std::sin(rotation);
}

void ScoreAlignment(const Features &a, const Features &b, const Pairing &p, Alignment &al) {
    // Count only minutiae that the other press could have seen.
    al.overlapA = a.count;
    al.overlapB = b.count;
    if (HasContactMap(a) && HasContactMap(b)) {
        al.overlapA = al.overlapB = 0;
        for (int i = 0; i < a.count; ++i) {
            float x, y;
            MapPoint(al, a.minutiae[size_t(i)].x, a.minutiae[size_t(i)].y, x, y);
            al.overlapA += InContact(b, x, y);
        }
        for (int j = 0; j < b.count; ++j) {
            // Inverse map: a = R^T (b - d).
            float bx = b.minutiae[size_t(j)].x - al.dx, by = b.minutiae[size_t(j)].y - al.dy;
            al.overlapB += InContact(a, al.cosR * bx + al.sinR * by, -al.sinR * bx + al.cosR * by);
        }
    }
    // Each pair weighs by how well its neighbourhoods agree as well.
    float weight = 0;
    for (int i = 0; i < a.count; ++i) {
        int j = p.partner[size_t(i)];
        if (j < 0)
            continue;
        float s = LocalSimilarity(a.neighbours[size_t(i)], b.neighbours[size_t(j)]);
        weight += kPairWeightBase + (1 - kPairWeightBase) * std::min(1.0f, 2 * s);
    }
    float na = float(std::max(al.overlapA, kMinOverlap)),
          nb = float(std::max(al.overlapB, kMinOverlap));
    // A handful of pairs can line up by chance between small sets; trust fewer than
    // kTrustedPairs proportionally less.
    const float trust = std::min(1.0f, float(p.matched) / kTrustedPairs);
    al.score = std::min(1000, int(1000 * trust * weight * weight / (na * nb)));
}

// Sets as Extract, Decode and Merge make them; anything else scores 0 rather than being read
// past its arrays.
bool WellFormed(const Features &f) {
    if (f.count < 1 || f.count > kMaxMinutiae)
        return false;
    for (int i = 0; i < f.count; ++i)
        if (f.neighbours[size_t(i)].count < 0 || f.neighbours[size_t(i)].count > kNeighbours)
            return false;
    return true;
}

} // namespace

Alignment Align(const Features &a, const Features &b) {
    Alignment best;
    if (!WellFormed(a) || !WellFormed(b))
        return best;
    std::array<Anchor, 32> anchors;
    const int maxAnchors = std::min<int>(kAnchors, int(anchors.size()));
    int anchorCount = 0;
    // B's minutiae sorted by direction into sectors, so that each minutia of A meets only
    // those within the turn a press can make.
    constexpr int kSectors = 16, kSectorSteps = 256 / kSectors;
    constexpr int kSectorReach = (kMaxRotationSteps + kSectorSteps - 1) / kSectorSteps;
    std::array<uint8_t, kSectors + 1> sectorStart{};
    std::array<uint8_t, kMaxMinutiae> bySector;
    std::array<float, kMaxMinutiae> bx, by;
    std::array<uint8_t, kMaxMinutiae> bAngle;
    {
        std::array<uint8_t, kSectors> fill{};
        for (int j = 0; j < b.count; ++j)
            ++sectorStart[size_t(b.minutiae[size_t(j)].angle / kSectorSteps + 1)];
        for (int k = 0; k < kSectors; ++k)
            sectorStart[size_t(k + 1)] =
                uint8_t(sectorStart[size_t(k + 1)] + sectorStart[size_t(k)]);
        for (int j = 0; j < b.count; ++j) {
            const Minutia &m = b.minutiae[size_t(j)];
            const int k = m.angle / kSectorSteps;
            const int at = sectorStart[size_t(k)] + fill[size_t(k)]++;
            bySector[size_t(at)] = uint8_t(j);
            bx[size_t(at)] = m.x;
            by[size_t(at)] = m.y;
            bAngle[size_t(at)] = m.angle;
        }
    }
    const float maxShift2 = kMaxShift * kMaxShift;
    for (int i = 0; i < a.count; ++i) {
        const Minutia &ma = a.minutiae[size_t(i)];
        const uint8_t ai = ma.angle;
        const float ax = ma.x, ay = ma.y;
        const Neighbourhood &na = a.neighbours[size_t(i)];
        const int home = ai / kSectorSteps;
        for (int sk = home - kSectorReach; sk <= home + kSectorReach; ++sk)
            for (int at = sectorStart[size_t(sk & (kSectors - 1))];
                 at < sectorStart[size_t((sk & (kSectors - 1)) + 1)]; ++at) {
                const int j = bySector[size_t(at)];
                float dx = bx[size_t(at)] - ax, dy = by[size_t(at)] - ay;
                if (dx * dx + dy * dy > maxShift2)
                    continue;
                if (std::abs(StepDiff(bAngle[size_t(at)], ai)) > kMaxRotationSteps)
                    continue;
                if (!MaySimilar(na, b.neighbours[size_t(j)]))
                    continue;
                float s = LocalSimilarity(na, b.neighbours[size_t(j)]);
                if (s <= 0)
                    continue;
                if (anchorCount < maxAnchors) {
                    anchors[size_t(anchorCount++)] = {s, i, j};
                } else if (s > anchors[size_t(maxAnchors - 1)].similarity) {
                    anchors[size_t(maxAnchors - 1)] = {s, i, j};
                } else {
                    continue;
                }
                // Keep the list sorted, best first (insertion of the one new entry).
                for (int k = anchorCount - 1;
                     k > 0 && anchors[size_t(k)].similarity > anchors[size_t(k - 1)].similarity;
                     --k)
                    std::swap(anchors[size_t(k)], anchors[size_t(k - 1)]);
            }
    }
    // Without one neighbourhood that agrees well there is no alignment worth checking.
    if (anchorCount == 0 || anchors[0].similarity < kMinAnchorSimilarity)
        return best;
    const Grid grid(b);
    // Pair up under each anchor's alignment; refine and score only the two that pair most.
    struct Tried {
        Alignment al;
        Pairing p;
    };
    std::array<Tried, 2> top{};
    for (int k = 0; k < anchorCount; ++k) {
        const Minutia &ma = a.minutiae[size_t(anchors[size_t(k)].a)];
        const Minutia &mb = b.minutiae[size_t(anchors[size_t(k)].b)];
        Tried t;
        SetRotation(t.al, float(StepDiff(mb.angle, ma.angle)) * kPiF / 128);
        t.al.dx = mb.x - (t.al.cosR * ma.x - t.al.sinR * ma.y);
        t.al.dy = mb.y - (t.al.sinR * ma.x + t.al.cosR * ma.y);
        t.p = PairUp(a, b, grid, t.al);
        if (t.p.matched > top[0].p.matched) {
            top[1] = top[0];
            top[0] = t;
        } else if (t.p.matched > top[1].p.matched) {
            top[1] = t;
        }
    }
    float cx = 0, cy = 0;
    for (int i = 0; i < a.count; ++i)
        cx += a.minutiae[size_t(i)].x, cy += a.minutiae[size_t(i)].y;
    cx /= float(a.count);
    cy /= float(a.count);
    for (Tried &t : top) {
        if (t.p.matched < 2)
            continue;
        if (t.p.matched >= 3) {
            // Refine with the mean residual of the pairs; keep whichever pairs more.
            Alignment refined = t.al;
            SetRotation(refined, t.al.rotation + t.p.sumAngle / float(t.p.matched));
            // Turn about A's centroid (as mapped), then shift by the mean residual.
            float mx, my, rx, ry;
            MapPoint(t.al, cx, cy, mx, my);
            MapPoint(refined, cx, cy, rx, ry);
            refined.dx += mx - rx + t.p.sumX / float(t.p.matched);
            refined.dy += my - ry + t.p.sumY / float(t.p.matched);
            Pairing q = PairUp(a, b, grid, refined);
            if (q.matched > t.p.matched)
                t.al = refined, t.p = q;
        }
        t.al.matched = t.p.matched;
        ScoreAlignment(a, b, t.p, t.al);
        if (t.al.score > best.score)
            best = t.al;
    }
    return best;
}

int Score(const Features &a, const Features &b) {
    return Align(a, b).score;
}

} // namespace fingers
