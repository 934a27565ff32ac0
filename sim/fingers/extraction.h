// Stages of feature extraction, from a grey image to minutiae.
#pragma once

#include "fingers.h"

#include <vector>

namespace fingers {

// Analysis blocks of 8 x 8 pixels.
constexpr int kCell = 8, kCellCols = kWidth / kCell, kCellRows = kHeight / kCell;

// Which cells show finger: `cells` holds 1 for finger, 0 for background.
struct ForegroundMask {
    std::vector<uint8_t> cells = std::vector<uint8_t>(kCellCols * kCellRows, 0);
    std::vector<uint8_t> interior =
        std::vector<uint8_t>(kCellCols * kCellRows, 0); // away from edges
    int count = 0;
    bool Cell(int cx, int cy) const {
        return cx >= 0 && cy >= 0 && cx < kCellCols && cy < kCellRows && cells[cy * kCellCols + cx];
    }
    bool Pixel(int x, int y) const { return Cell(x / kCell, y / kCell); }
    bool Interior(int x, int y) const {
        return x >= 0 && y >= 0 && x < kWidth && y < kHeight &&
               interior[(y / kCell) * kCellCols + x / kCell];
    }
};

ForegroundMask SegmentForeground(const Image &image);

// Ridge orientation per cell (0 .. pi, from +x towards +y) and how consistent it is (0 .. 1).
struct OrientationField {
    std::vector<float> angle = std::vector<float>(kCellCols * kCellRows, 0.0f);
    std::vector<float> coherence = std::vector<float>(kCellCols * kCellRows, 0.0f);
    // Smoothed doubled-angle vectors, for interpolation between cell centres.
    std::vector<float> cos2 = std::vector<float>(kCellCols * kCellRows, 0.0f);
    std::vector<float> sin2 = std::vector<float>(kCellCols * kCellRows, 0.0f);
    float meanCoherence = 0;
    float AngleAt(float x, float y) const; // interpolated at a pixel
};

OrientationField EstimateOrientation(const Image &image, const ForegroundMask &mask);

// Ridge skeleton: 1 on the one-pixel-wide centre lines of the ridges, 0 elsewhere.
using Skeleton = std::vector<uint8_t>; // kWidth * kHeight

Skeleton RidgeSkeleton(const Image &image, const ForegroundMask &mask,
                       const OrientationField &field);

// Thins a binary ridge map (1 = ridge) in place to one-pixel-wide lines.
void Thin(std::vector<uint8_t> &ridges);

// Minutiae of a skeleton, spurious ones removed, best first, at most kMaxMinutiae.
std::vector<Minutia> FindMinutiae(const Skeleton &skeleton, const ForegroundMask &mask,
                                  const OrientationField &field);

// Fills the neighbourhoods of a feature set from its minutiae.
void DeriveNeighbourhoods(Features &features);
// Fills them from neighbours found before (PackNeighbours), without searching again.
void RestoreNeighbourhoods(Features &features, const PackedNeighbours &packed);

} // namespace fingers
