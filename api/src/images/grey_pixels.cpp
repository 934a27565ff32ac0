/*
 * Turns grey bytes into pixels for a given channel and byte layout. CanFillGreyRows must accept
 * the layout first, since the other functions rely on its checks. GreyRows encodes each grey value
 * once through GreyPixel, then copies the ready bytes row by row.
 */
#include "images/grey_pixels.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace vantor {
namespace {

uint32_t DepthMask(int depth) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
    return depth >= 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
}

// Grey value g placed into a channel whose bits are `mask` (contiguous).
uint32_t ScaleIntoMask(uint32_t mask, uint8_t g) {
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    // Narrow channels keep the top bits: mask F800 with g 200 gives 200 >> 3 = 25, placed as C800.
    // Wider ones are scaled, so in 10 bits 255 becomes 1023.
    uint32_t value = width <= 8
                         ? uint32_t{g} >> (8 - width)
                         : static_cast<uint32_t>((uint64_t{g} * ((1ull << width) - 1)) / 255);
    return (value << shift) & mask;
}

bool IsContiguous(uint32_t mask) {
    // Shifted down, an unbroken run of ones plus 1 is a power of two: 1F becomes 20, while 5
    // becomes 6 and fails. The 64-bit 1 keeps a full 32-bit mask from wrapping to 0.
    return mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1ull);
}

} // namespace

bool CanFillGreyRows(const PixelLayout &layout) {
    int bpp = layout.bitsPerPixel;
    if (bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    if (layout.depth < 1 || layout.depth > bpp || layout.scanlinePad % 8 != 0 ||
        layout.scanlinePad <= 0)
        return false;
    uint32_t inside = DepthMask(layout.depth);
    for (uint32_t mask : {layout.redMask, layout.greenMask, layout.blueMask})
        if (!IsContiguous(mask) || (mask & ~inside) != 0)
            return false;
    return true;
}

size_t GreyRowStride(const PixelLayout &layout, int width) {
    size_t bits = size_t(width) * layout.bitsPerPixel;
    size_t pad = size_t(layout.scanlinePad);
    // Rounds up to whole pad units: 5 pixels of 24 bits are 120 bits, padded to 128 with a pad of
    // 32, so 16 bytes.
    return (bits + pad - 1) / pad * pad / 8;
}

uint32_t GreyPixel(const PixelLayout &layout, uint8_t g) {
    uint32_t colours = layout.redMask | layout.greenMask | layout.blueMask;
    uint32_t pixel = ScaleIntoMask(layout.redMask, g) | ScaleIntoMask(layout.greenMask, g) |
                     ScaleIntoMask(layout.blueMask, g);
    if (layout.depth == 32)
        pixel |= ~colours; // opaque alpha
    return pixel & DepthMask(layout.depth);
}

void GreyRows(const PixelLayout &layout, const uint8_t *grey, int width, int rows, uint8_t *out) {
    int bytesPerPixel = layout.bitsPerPixel / 8;
    uint8_t encoded[256][4];
    for (int g = 0; g < 256; ++g) {
        uint32_t pixel = GreyPixel(layout, static_cast<uint8_t>(g));
        for (int i = 0; i < bytesPerPixel; ++i) {
            // Pixel 0xC800 in 16 bits is stored as C8 00 when msbFirst, otherwise as 00 C8.
            int byteIndex = layout.msbFirst ? bytesPerPixel - 1 - i : i;
            encoded[g][byteIndex] = static_cast<uint8_t>(pixel >> (8 * i));
        }
    }
    size_t stride = GreyRowStride(layout, width);
    for (int row = 0; row < rows; ++row) {
        uint8_t *at = out + row * stride;
        // Clears the padding behind the last pixel as well.
        std::memset(at, 0, stride);
        for (int x = 0; x < width; ++x, at += bytesPerPixel)
            std::memcpy(at, encoded[grey[row * width + x]], bytesPerPixel);
    }
}

} // namespace vantor
