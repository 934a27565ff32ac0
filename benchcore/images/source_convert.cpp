/*
 * Resample walks the intermediate image and asks Sample for the source value under each of its
 * pixels, so no target pixel is left as a hole. ConvertSourceImage then cuts out the module's
 * columns, adds the white rows and reverses the row order. The geometry rests on the constants
 * below, which must fit together.
 */
#include "images/source_convert.h"

#include "images/grey_bmp.h"
#include "images/source_bmp.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace benchcore {

namespace {

// The scales are single-precision values; their exact bit patterns decide the result.
const float kScaleX = std::bit_cast<float>(0x3FA0CB1Cu); // 1.2561984
// 225 * 1.2561984 = 282.6 and 313 * 0.91566265 = 286.6, which rounded down are exactly the
// intermediate size.
const float kScaleY = std::bit_cast<float>(0x3F6A68DEu); // 0.91566265
// The crop must stay inside the row: 13 + 256 = 269 of 282. One row above and one below make 286
// into 288.
constexpr int kMidWidth = 282, kMidHeight = 286, kCropLeft = 13, kRowOffset = 1;
constexpr uint8_t kWhite = 255;

// Bilinear value of the source at (u, v); outside the source the background.
uint8_t Sample(const uint8_t *s, double u, double v) {
    if (u < 0 || u >= kSourceWidth || v < 0 || v >= kSourceHeight)
        return kWhite;
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    // In the last column or row the neighbour is the pixel itself, so nothing past the source is
    // read: u = 224.2 gives x0 = x1 = 224.
    const int x1 = std::min(x0 + 1, kSourceWidth - 1), y1 = std::min(y0 + 1, kSourceHeight - 1);
    const double a = u - x0, b = v - y0;
    auto at = [&](int y, int x) { return static_cast<double>(s[y * kSourceWidth + x]); };
    // The four weights add up to 1. Halfway between 100 and 101 the value is 100.5, which rounds
    // to 101.
    double value = at(y0, x0) * (1 - b) * (1 - a);
    value += at(y0, x1) * (1 - b) * a;
    value += at(y1, x0) * b * (1 - a);
    value += at(y1, x1) * b * a;
    const long rounded = static_cast<long>(value + 0.5);
    return static_cast<uint8_t>(std::clamp(rounded, 0L, 255L));
}

// The source scaled into the intermediate image: a scaled image larger than it keeps its
// middle, a smaller one is centred on white.
std::vector<uint8_t> Resample(const uint8_t *source) {
    std::vector<uint8_t> mid(kMidWidth * kMidHeight, kWhite);
    const double fx = kScaleX, fy = kScaleY;
    if (fx < 0.0001 || fy < 0.0001)
        return mid;
    const int scaledW = static_cast<int>(std::floor(kSourceWidth * fx));
    const int scaledH = static_cast<int>(std::floor(kSourceHeight * fy));
    // Both are 0 with the present scales. A scaled width of 300 would give ox = 9 and lose 9
    // columns on each side; 270 would give -6 and leave 6 white ones.
    const int oy = (scaledH - kMidHeight) / 2, ox = (scaledW - kMidWidth) / 2;
    for (int y = 0; y < kMidHeight; ++y) {
        const int sy = y + oy;
        if (sy < 0)
            continue;
        if (sy >= scaledH)
            break;
        for (int x = 0; x < kMidWidth; ++x) {
            const int sx = x + ox;
            if (sx < 0)
                continue;
            if (sx >= scaledW)
                break;
            // Maps back to the source, half a pixel further on: sx = 0 reads u = 0.5, the average
            // of columns 0 and 1. The last sx, 281, gives about 224.2, still inside.
            mid[y * kMidWidth + x] = Sample(source, sx / fx + 0.5, sy / fy + 0.5);
        }
    }
    return mid;
}

} // namespace

// The pointer carries no length, so the caller must supply all 225 * 313 bytes; the vector form
// checks this.
std::vector<uint8_t> ConvertSourceImage(const uint8_t *source) {
    const std::vector<uint8_t> mid = Resample(source);
    std::vector<uint8_t> out(kImageBytes, kWhite);
    for (int y = 0; y < kMidHeight; ++y)
        std::copy_n(mid.begin() + y * kMidWidth + kCropLeft, kImageWidth,
                    out.begin() + (y + kRowOffset) * kImageWidth);
    // Stops at half the height, since going on would swap the rows back.
    for (int r = 0; r < kImageHeight / 2; ++r)
        std::swap_ranges(out.begin() + r * kImageWidth, out.begin() + (r + 1) * kImageWidth,
                         out.begin() + (kImageHeight - 1 - r) * kImageWidth);
    return out;
}

std::vector<uint8_t> ConvertSourceImage(const std::vector<uint8_t> &source) {
    if (source.size() < static_cast<size_t>(kSourceWidth) * kSourceHeight)
        return std::vector<uint8_t>(kImageBytes, kWhite);
    return ConvertSourceImage(source.data());
}

// "a/b.bmp" gives "FPC_b.bmp"; a path ending in a slash gives just "FPC_".
std::string ConvertedFileName(const std::string &sourcePath) {
    const size_t slash = sourcePath.rfind('/');
    return "FPC_" + (slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1));
}

} // namespace benchcore
