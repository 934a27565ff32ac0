// Zhang-Suen thinning: peels boundary pixels in two alternating sub-passes until only
// one-pixel-wide, connected centre lines remain.
#include "extraction.h"

namespace fingers {

// Expects kWidth * kHeight pixels that are exactly 0 or 1, because neighbours are counted by
// adding their values.
void Thin(std::vector<uint8_t> &ridges) {
    // The image border is cleared first so that neighbour lookups stay inside.
    for (int x = 0; x < kWidth; ++x)
        ridges[x] = ridges[size_t(kHeight - 1) * kWidth + x] = 0;
    for (int y = 0; y < kHeight; ++y)
        ridges[size_t(y) * kWidth] = ridges[size_t(y) * kWidth + kWidth - 1] = 0;
    std::vector<int> doomed;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            doomed.clear();
            for (int y = 1; y < kHeight - 1; ++y)
                for (int x = 1; x < kWidth - 1; ++x) {
                    const uint8_t *c = &ridges[size_t(y) * kWidth + x];
                    if (!*c)
                        continue;
                    // Neighbours clockwise from north.
                    int p[8] = {c[-kWidth], c[-kWidth + 1], c[1],  c[kWidth + 1],
                                c[kWidth],  c[kWidth - 1],  c[-1], c[-kWidth - 1]};
                    int count = 0, transitions = 0;
                    for (int i = 0; i < 8; ++i) {
                        count += p[i];
                        // Counts the 0-to-1 steps round the ring, wrapping from p[7] to p[0]. One
                        // step means the set neighbours form a single run; north and south alone
                        // give two, and removing that pixel would cut a line.
                        transitions += !p[i] && p[(i + 1) % 8];
                    }
                    // Fewer than two neighbours marks a line end or lone dot, more than six an
                    // inner pixel.
                    if (count < 2 || count > 6 || transitions != 1)
                        continue;
                    if (pass == 0 && ((p[0] && p[2] && p[4]) || (p[2] && p[4] && p[6])))
                        continue;
                    if (pass == 1 && ((p[0] && p[2] && p[6]) || (p[0] && p[4] && p[6])))
                        continue;
                    doomed.push_back(y * kWidth + x);
                }
            // Deletion waits until the scan is done, so that every pixel of a sub-pass is judged
            // on the same image.
            for (int at : doomed)
                ridges[size_t(at)] = 0;
            changed = changed || !doomed.empty();
        }
    }
}

} // namespace fingers
