// Figures of a captured image that tell a working sensor from a broken one: the grey-level mean,
// the spread (standard deviation) and the share of blank rows (rows without any structure, as a
// dead sensor line or an image cut short leaves them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchcore {

struct ImageQuality {
    double mean = 0;          // 0 (black) .. 255 (white)
    double spread = 0;        // standard deviation of the grey levels
    double blankRowShare = 0; // 0 .. 1
};

// A row is blank when its grey levels stay within this many levels of their mean.
constexpr double kBlankRowSpread = 8.0;

// pixels: width x height grey bytes, row by row. An empty size gives all zeros.
ImageQuality MeasureImage(const uint8_t *pixels, int width, int height);

// A serial upload's packed image (two 4-bit pixels a byte, the first in the high half) as one
// grey byte per pixel, the 4 bits as the high half of the byte.
std::vector<uint8_t> ExpandPackedImage(const uint8_t *packed, size_t packedBytes);

} // namespace benchcore
