// Ridge orientation from grey-level gradients: the structure tensor summed over each cell's
// neighbourhood, smoothed as doubled-angle vectors so that opposite gradients add up.
#include "extraction.h"

#include "angles.h"

#include <algorithm>
#include <cmath>

namespace fingers {

// Turns an image into one ridge angle per cell, with a measure of how well each cell's gradients
// agree. Gradient products go into three integral images, from which each foreground cell gets its
// window sums in four reads and forms a doubled-angle vector. Those vectors are averaged over
// neighbouring cells and stored as a unit cosine and sine beside the angle. AngleAt blends the
// stored pairs for positions between cell centres.
OrientationField EstimateOrientation(const Image &image, const ForegroundMask &mask) {
    constexpr int W = kWidth + 1;
    std::vector<double> ixx(size_t(W) * (kHeight + 1), 0), iyy(ixx.size(), 0), ixy(ixx.size(), 0);
    auto px = [&](int x, int y) {
        // Clamping repeats the border pixels outwards, so the 3 x 3 gradient never reads outside
        // the image.
        x = std::clamp(x, 0, kWidth - 1);
        y = std::clamp(y, 0, kHeight - 1);
        return float(image[size_t(y) * kWidth + x]);
    };
    for (int y = 0; y < kHeight; ++y) {
        double rxx = 0, ryy = 0, rxy = 0;
        for (int x = 0; x < kWidth; ++x) {
            float gx = (px(x + 1, y - 1) + 2 * px(x + 1, y) + px(x + 1, y + 1)) -
                       (px(x - 1, y - 1) + 2 * px(x - 1, y) + px(x - 1, y + 1));
            float gy = (px(x - 1, y + 1) + 2 * px(x, y + 1) + px(x + 1, y + 1)) -
                       (px(x - 1, y - 1) + 2 * px(x, y - 1) + px(x + 1, y - 1));
            rxx += gx * gx;
            ryy += gy * gy;
            rxy += gx * gy;
            // Row 0 and column 0 of the tables stay zero, so box needs no special case for windows
            // touching the top or left edge.
            size_t at = size_t(y + 1) * W + x + 1, above = size_t(y) * W + x + 1;
            ixx[at] = ixx[above] + rxx;
            iyy[at] = iyy[above] + ryy;
            ixy[at] = ixy[above] + rxy;
        }
    }
    auto box = [&](const std::vector<double> &t, int x0, int y0, int x1, int y1) {
        return t[size_t(y1) * W + x1] - t[size_t(y0) * W + x1] - t[size_t(y1) * W + x0] +
               t[size_t(y0) * W + x0];
    };

    OrientationField field;
    constexpr int N = kCellCols * kCellRows;
    std::vector<float> vx(N, 0), vy(N, 0);
    double coherenceSum = 0;
    for (int cy = 0; cy < kCellRows; ++cy)
        for (int cx = 0; cx < kCellCols; ++cx) {
            if (!mask.Cell(cx, cy))
                continue;
            int x0 = std::max(0, cx * kCell - 4), y0 = std::max(0, cy * kCell - 4);
            int x1 = std::min(kWidth, cx * kCell + 12), y1 = std::min(kHeight, cy * kCell + 12);
            double gxx = box(ixx, x0, y0, x1, y1), gyy = box(iyy, x0, y0, x1, y1);
            double gxy = box(ixy, x0, y0, x1, y1);
            // One gradient (3, 4) gives a = 9 - 16 = -7, b = 24 and energy 25, so coherence is 25
            // / 25 = 1. Its opposite (-3, -4) gives the same, while mixed directions cancel and
            // lower it.
            double a = gxx - gyy, b = 2 * gxy, energy = gxx + gyy;
            int i = cy * kCellCols + cx;
            vx[i] = float(a);
            vy[i] = float(b);
            field.coherence[i] = energy > 0 ? float(std::hypot(a, b) / energy) : 0.0f;
            coherenceSum += field.coherence[i];
        }
    field.meanCoherence = mask.count ? float(coherenceSum / mask.count) : 0.0f;

    // Smooth the doubled-angle vectors over 5 x 5 cells (normalised per cell first, so that
    // strong cells do not drown their neighbours).
    std::vector<float> ux(N, 0), uy(N, 0);
    for (int i = 0; i < N; ++i) {
        float len = std::hypot(vx[i], vy[i]);
        // Cells outside the mask still hold a zero vector, so they add nothing to their
        // neighbours.
        if (len > 0)
            ux[i] = vx[i] / len * field.coherence[i], uy[i] = vy[i] / len * field.coherence[i];
    }
    const float weight[3] = {1.0f, 0.6f, 0.2f};
    for (int cy = 0; cy < kCellRows; ++cy)
        for (int cx = 0; cx < kCellCols; ++cx) {
            float sx = 0, sy = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= kCellCols || ny >= kCellRows)
                        continue;
                    // The weights need not sum to one, even where the grid edge cuts neighbours
                    // off, because only the direction of the sum is kept.
                    float w = weight[std::abs(dx)] * weight[std::abs(dy)];
                    sx += w * ux[ny * kCellCols + nx];
                    sy += w * uy[ny * kCellCols + nx];
                }
            int i = cy * kCellCols + cx;
            float len = std::hypot(sx, sy);
            field.cos2[i] = len > 0 ? sx / len : 1.0f;
            field.sin2[i] = len > 0 ? sy / len : 0.0f;
            // Gradient direction is across the ridges; the ridges run at right angles to it.
            float a = 0.5f * std::atan2(field.sin2[i], field.cos2[i]) + kPiF / 2;
            // Half of atan2 plus pi / 2 can reach pi, the same direction as 0, so it wraps to keep
            // angles below pi.
            field.angle[i] = a >= kPiF ? a - kPiF : a;
        }
    return field;
}

// Interpolates doubled-angle pairs, not angles: ridges at 179 and 1 degrees meet halfway at 0,
// where plain averaging would give 90. Positions beyond the outermost cell centres take the value
// at the edge.
float OrientationField::AngleAt(float x, float y) const {
    float fx = std::clamp(x / kCell - 0.5f, 0.0f, float(kCellCols - 1));
    float fy = std::clamp(y / kCell - 0.5f, 0.0f, float(kCellRows - 1));
    // Stops one short of the last cell so that r[1] and the row below exist; at the far edge the
    // fraction becomes 1 instead.
    int ix = std::min(int(fx), kCellCols - 2), iy = std::min(int(fy), kCellRows - 2);
    float ax = fx - ix, ay = fy - iy;
    auto lerp = [&](const std::vector<float> &v) {
        const float *r = &v[size_t(iy) * kCellCols + ix];
        float top = r[0] + ax * (r[1] - r[0]);
        float bottom = r[kCellCols] + ax * (r[kCellCols + 1] - r[kCellCols]);
        return top + ay * (bottom - top);
    };
    float a = 0.5f * std::atan2(lerp(sin2), lerp(cos2)) + kPiF / 2;
    return a >= kPiF ? a - kPiF : a;
}

} // namespace fingers
