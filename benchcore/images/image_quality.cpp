/*
 * One pass over the pixels feeds a sum and a sum of squares for each row and for the whole image,
 * from which mean and spread follow without a second pass. The packed-image expansion is
 * independent of this.
 */
#include "images/image_quality.h"

#include <cmath>

namespace benchcore {

namespace {

struct Moments {
    double sum = 0, squares = 0;
    void Add(double value) {
        sum += value;
        squares += value * value;
    }
    double Mean(double n) const { return sum / n; }
    double Spread(double n) const {
        const double mean = Mean(n);
        // Mean of the squares less the square of the mean: half 100 and half 110 gives 11050 -
        // 11025 = 25, so a spread of 5. Rounding can push a flat row slightly below zero, hence
        // the test before the root.
        const double variance = squares / n - mean * mean;
        return variance > 0 ? std::sqrt(variance) : 0.0;
    }
};

} // namespace

ImageQuality MeasureImage(const uint8_t *pixels, int width, int height) {
    ImageQuality quality;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return quality;
    Moments all;
    int blankRows = 0;
    for (int y = 0; y < height; ++y) {
        Moments row;
        for (int x = 0; x < width; ++x) {
            const double value = pixels[static_cast<size_t>(y) * width + x];
            row.Add(value);
            all.Add(value);
        }
        if (row.Spread(width) <= kBlankRowSpread)
            ++blankRows;
    }
    const double n = static_cast<double>(width) * height;
    quality.mean = all.Mean(n);
    quality.spread = all.Spread(n);
    quality.blankRowShare = static_cast<double>(blankRows) / height;
    return quality;
}

std::vector<uint8_t> ExpandPackedImage(const uint8_t *packed, size_t packedBytes) {
    std::vector<uint8_t> full(2 * packedBytes);
    for (size_t k = 0; k < packedBytes; ++k) {
        // 0xA7 becomes 0xA0 and 0x70, so the brightest value is 240, not 255.
        full[2 * k] = packed[k] & 0xF0;
        full[2 * k + 1] = static_cast<uint8_t>((packed[k] & 0x0F) << 4);
    }
    return full;
}

} // namespace benchcore
