// Finger against background: cells with ridge contrast, kept as one filled region.
#include "extraction.h"

#include <cmath>
#include <vector>

namespace fingers {

namespace {

// Decides which cells of the image show a finger, from the mean and deviation of grey in a window
// around each cell. The raw decisions are cleaned in a fixed order: the largest connected region
// is kept, then its holes are filled. Only then are interior cells and the cell count worked out,
// so both describe the final filled shape. HasFinger runs the same path and looks at the count
// alone.
constexpr float kMinContrast = 14; // grey deviation of a cell that shows ridges
constexpr uint8_t kMaxMeanGrey = 236;

// Keeps only the largest 4-connected region of set cells.
void KeepLargestRegion(std::vector<uint8_t> &cells) {
    // Label 0 means not visited yet; regions are numbered from 1 in the order the scan meets them.
    std::vector<int> label(cells.size(), 0), stack;
    int best = 0, bestSize = 0, next = 0;
    for (int start = 0; start < int(cells.size()); ++start) {
        if (!cells[start] || label[start])
            continue;
        int size = 0;
        label[start] = ++next;
        stack.push_back(start);
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            ++size;
            int cx = at % kCellCols, cy = at / kCellCols;
            const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto &d : around) {
                int nx = cx + d[0], ny = cy + d[1];
                if (nx < 0 || ny < 0 || nx >= kCellCols || ny >= kCellRows)
                    continue;
                int n = ny * kCellCols + nx;
                if (cells[n] && !label[n]) {
                    // Labelled when pushed, not when popped, so a cell with several set neighbours
                    // enters the stack only once and is counted once in size.
                    label[n] = next;
                    stack.push_back(n);
                }
            }
        }
        // The strict comparison keeps the region found first when two are equally large.
        if (size > bestSize)
            bestSize = size, best = next;
    }
    // Without the test for best being 0, a grid with no set cells would match label 0 everywhere
    // and turn entirely into foreground.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = label[i] == best && best != 0;
}

// Sets background cells that the border cannot reach (holes inside the finger).
void FillHoles(std::vector<uint8_t> &cells) {
    // The flood starts from the unset border cells and moves in four directions, so background
    // that touches the outside only at a corner counts as a hole.
    std::vector<uint8_t> outside(cells.size(), 0);
    std::vector<int> stack;
    for (int cy = 0; cy < kCellRows; ++cy)
        for (int cx = 0; cx < kCellCols; ++cx)
            if ((cx == 0 || cy == 0 || cx == kCellCols - 1 || cy == kCellRows - 1) &&
                !cells[cy * kCellCols + cx]) {
                outside[cy * kCellCols + cx] = 1;
                stack.push_back(cy * kCellCols + cx);
            }
    while (!stack.empty()) {
        int at = stack.back();
        stack.pop_back();
        int cx = at % kCellCols, cy = at / kCellCols;
        const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto &d : around) {
            int nx = cx + d[0], ny = cy + d[1];
            if (nx < 0 || ny < 0 || nx >= kCellCols || ny >= kCellRows)
                continue;
            int n = ny * kCellCols + nx;
            if (!cells[n] && !outside[n]) {
                outside[n] = 1;
                stack.push_back(n);
            }
        }
    }
    // Finger cells are never marked outside, so they stay set and the holes join them. An empty
    // grid is reached completely and stays empty.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = !outside[i];
}

} // namespace

ForegroundMask SegmentForeground(const Image &image) {
    // Integral images of grey and grey squared.
    constexpr int W = kWidth + 1;
    std::vector<double> sum(size_t(W) * (kHeight + 1), 0), sq(size_t(W) * (kHeight + 1), 0);
    for (int y = 0; y < kHeight; ++y) {
        double row = 0, rowSq = 0;
        for (int x = 0; x < kWidth; ++x) {
            double v = image[size_t(y) * kWidth + x];
            row += v;
            rowSq += v * v;
            sum[size_t(y + 1) * W + x + 1] = sum[size_t(y) * W + x + 1] + row;
            sq[size_t(y + 1) * W + x + 1] = sq[size_t(y) * W + x + 1] + rowSq;
        }
    }
    auto boxSum = [&](const std::vector<double> &t, int x0, int y0, int x1, int y1) {
        return t[size_t(y1) * W + x1] - t[size_t(y0) * W + x1] - t[size_t(y1) * W + x0] +
               t[size_t(y0) * W + x0];
    };
    ForegroundMask mask;
    for (int cy = 0; cy < kCellRows; ++cy)
        for (int cx = 0; cx < kCellCols; ++cx) {
            // A 16 x 16 window centred on the cell holds at least one ridge period.
            int x0 = std::max(0, cx * kCell - 4), y0 = std::max(0, cy * kCell - 4);
            int x1 = std::min(kWidth, cx * kCell + 12), y1 = std::min(kHeight, cy * kCell + 12);
            // The real window area, since windows are cut at the image edge: the top left one is
            // 12 x 12, so 144 pixels instead of 256.
            double n = double(x1 - x0) * (y1 - y0);
            double mean = boxSum(sum, x0, y0, x1, y1) / n;
            // Mean of the squares less the square of the mean. Half the pixels at 50 and half at
            // 200 give 21250 - 15625 = 5625, a deviation of 75. Rounding can push a flat window
            // just below zero, hence the max before the root.
            double var = boxSum(sq, x0, y0, x1, y1) / n - mean * mean;
            mask.cells[cy * kCellCols + cx] =
                std::sqrt(std::max(0.0, var)) > kMinContrast && mean < kMaxMeanGrey;
        }
    KeepLargestRegion(mask.cells);
    FillHoles(mask.cells);
    for (int cy = 0; cy < kCellRows; ++cy)
        for (int cx = 0; cx < kCellCols; ++cx) {
            // A cell is interior only if it and its eight neighbours are all set. At the grid edge
            // this asks mask.Cell for positions one step outside, so Cell has to accept them.
            bool inner = true;
            for (int dy = -1; dy <= 1 && inner; ++dy)
                for (int dx = -1; dx <= 1 && inner; ++dx)
                    inner = mask.Cell(cx + dx, cy + dy);
            mask.interior[cy * kCellCols + cx] = inner;
            mask.count += mask.cells[cy * kCellCols + cx];
        }
    return mask;
}

// Multiplying the count avoids the rounding of an integer division: on a grid of 600 cells, 100
// set cells pass and 99 do not.
bool HasFinger(const Image &image) {
    // A finger shows ridge contrast over at least a sixth of the sensor.
    return SegmentForeground(image).count * 6 >= kCellCols * kCellRows;
}

} // namespace fingers
