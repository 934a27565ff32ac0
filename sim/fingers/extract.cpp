// Features of one sensor image: finger area, orientation, skeleton, minutiae.
#include "extraction.h"

#include <algorithm>
#include <cmath>

namespace fingers {

namespace {

constexpr int kMinFingerCells = kCellCols * kCellRows / 10; // a tenth of the sensor
constexpr float kMinCoherence = 0.3f;                       // below: no ridge flow to follow
constexpr int kMinMinutiae = 10;

} // namespace

int Extract(const Image &image, Features &out) {
    out = Features{};
    const ForegroundMask mask = SegmentForeground(image);
    if (mask.count < kMinFingerCells)
        return kCodeTooFewPoints;
    const OrientationField field = EstimateOrientation(image, mask);
    if (field.meanCoherence < kMinCoherence)
        return kCodeTooDisorderly;
    const std::vector<Minutia> found = FindMinutiae(RidgeSkeleton(image, mask, field), mask, field);
    if (int(found.size()) < kMinMinutiae)
        return kCodeTooFewPoints;

    out.count = int(found.size());
    std::copy(found.begin(), found.end(), out.minutiae.begin());
    for (int by = 0; by < kBlockRows; ++by)
        for (int bx = 0; bx < kBlockCols; ++bx) {
            // A template block is 2 x 2 cells; it counts as finger when half of them are.
            int cells = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    cells += mask.Cell(2 * bx + dx, 2 * by + dy);
            if (cells >= 2)
                out.contact[by] = uint16_t(out.contact[by] | (1u << bx));
        }
    out.quality = uint8_t(std::clamp(int(std::lround(field.meanCoherence * 100)), 0, 100));
    DeriveNeighbourhoods(out);
    return kCodeOk;
}

} // namespace fingers
