// One template from two or three presses of one finger: the later sets are aligned onto the
// first, and their minutiae that the first lacks are added, as is their finger area.
#include "fingers.h"

#include "angles.h"
#include "extraction.h"
#include "matcher.h"

#include <cmath>

namespace fingers {

namespace {

constexpr float kSameDistance = 8; // a mapped minutia this close to a kept one is the same
// In radians, about 29 degrees either way.
constexpr float kSameAngle = 0.5f;

// Position and angle must both be in the frame of f. The minutia's kind is not compared, so an
// ending and a bifurcation at the same spot count as one.
bool AlreadyHas(const Features &f, float x, float y, float angle) {
    for (int i = 0; i < f.count; ++i) {
        const Minutia &m = f.minutiae[size_t(i)];
        if (std::hypot(m.x - x, m.y - y) < kSameDistance &&
            std::abs(WrapPi(AngleFromByte(m.angle) - angle)) < kSameAngle)
            return true;
    }
    return false;
}

} // namespace

// Works on a copy and writes out only on success, so a failed merge leaves it untouched and out
// may be one of the sets.
bool Merge(const Features *sets, int count, Features &out) {
    if (!sets || count < 2 || count > 3)
        return false;
    for (int i = 0; i < count; ++i)
        if (sets[i].count < 1 || sets[i].count > kMaxMinutiae)
            return false;
    // Every later set is aligned onto the first, not onto the growing merge, and all must pass
    // before anything is added. Entry 0 stays unused.
    Alignment onto[3];
    for (int i = 1; i < count; ++i) {
        onto[i] = Align(sets[i], sets[0]);
        if (onto[i].score < kPassScore)
            return false;
    }
    Features merged = sets[0];
    for (int i = 1; i < count; ++i) {
        const Alignment &al = onto[i];
        // Earlier sets fill the free places first; once the array is full, further minutiae are
        // dropped but the contact area below is still merged.
        for (int k = 0; k < sets[i].count && merged.count < kMaxMinutiae; ++k) {
            const Minutia &m = sets[i].minutiae[size_t(k)];
            float x, y;
            MapPoint(al, m.x, m.y, x, y);
            float angle = AngleFromByte(m.angle) + al.rotation;
            int ix = int(std::lround(x)), iy = int(std::lround(y));
            if (ix < 0 || iy < 0 || ix >= kWidth || iy >= kHeight)
                continue;
            // Tests against the merge so far, so a minutia that sets 1 and 2 share but set 0 lacks
            // is added once.
            if (AlreadyHas(merged, x, y, angle))
                continue;
            Minutia added = m;
            added.x = int16_t(ix);
            added.y = int16_t(iy);
            added.angle = ByteFromAngle(angle);
            merged.minutiae[size_t(merged.count++)] = added;
        }
        for (int by = 0; by < kBlockRows; ++by)
            for (int bx = 0; bx < kBlockCols; ++bx) {
                if (!((sets[i].contact[size_t(by)] >> bx) & 1))
                    continue;
                float x, y;
                MapPoint(al, (bx + 0.5f) * kBlockSize, (by + 0.5f) * kBlockSize, x, y);
                // Floor, not truncation: a centre just left of the image must give -1 and be
                // skipped, not land in column 0.
                int tx = int(std::floor(x / kBlockSize)), ty = int(std::floor(y / kBlockSize));
                if (tx < 0 || ty < 0 || tx >= kBlockCols || ty >= kBlockRows)
                    continue;
                merged.contact[size_t(ty)] = uint16_t(merged.contact[size_t(ty)] | (1u << tx));
            }
        if (sets[i].quality < merged.quality)
            merged.quality = sets[i].quality;
    }
    // Added minutiae have no neighbourhoods yet and can change which are nearest to the old ones,
    // so all are derived again.
    DeriveNeighbourhoods(merged);
    out = merged;
    return true;
}

} // namespace fingers
