// Grey values as pixels of a TrueColor visual, in the byte layout of an X server's Z-format images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

struct PixelLayout {
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    int depth = 0;        // significant bits of a pixel
    int bitsPerPixel = 0; // storage of a pixel: 16, 24 or 32 are handled
    int scanlinePad = 0;  // rows are padded to a multiple of this many bits
    bool msbFirst = false;
};

// True for layouts that GreyRows can fill: whole-byte pixels of 16, 24 or 32 bits, a depth that
// fits them, and non-empty colour masks inside the depth.
bool CanFillGreyRows(const PixelLayout &layout);

// Bytes of one row of `width` pixels, padding included.
size_t GreyRowStride(const PixelLayout &layout, int width);

// The pixel that shows grey value g: each colour channel at full scale g / 255 (the top bits of
// g for channels of up to 8 bits); bits of a 32-bit depth outside the colour masks (alpha) set.
uint32_t GreyPixel(const PixelLayout &layout, uint8_t g);

// Fills `rows` rows of `width` grey bytes (row after row) as pixel rows of GreyRowStride bytes.
void GreyRows(const PixelLayout &layout, const uint8_t *grey, int width, int rows, uint8_t *out);

} // namespace vantor
