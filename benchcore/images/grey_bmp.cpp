/*
 * The file is built in one zero-filled buffer: little-endian header fields, the grey palette, then
 * the rows copied in reverse order. Header fields that are not set stay zero, among them the
 * compression, where zero means uncompressed.
 */
#include "images/grey_bmp.h"

#include <algorithm>

namespace benchcore {

namespace {

void PutLe32(std::vector<uint8_t> &out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr size_t kInfoHeaderAt = 14, kPaletteAt = 54;

} // namespace

std::vector<uint8_t> EncodeGreyBmp(const uint8_t *pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0 || width > 65536 || height > 65536)
        return {};
    // Rounds the row up to whole 32-bit units: width 225 gives (1800 + 31) / 32 * 4 = 228, and
    // width 256 stays 256.
    const size_t stride = (static_cast<size_t>(width) * 8 + 31) / 32 * 4;
    const size_t pixelBytes = stride * static_cast<size_t>(height);
    std::vector<uint8_t> out(kGreyBmpHeaderBytes + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, static_cast<uint32_t>(out.size()));
    PutLe32(out, 10, kGreyBmpHeaderBytes);
    PutLe32(out, kInfoHeaderAt, 40);
    PutLe32(out, 18, static_cast<uint32_t>(width));
    PutLe32(out, 22, static_cast<uint32_t>(height));
    out[26] = 1; // planes
    out[28] = 8; // bits per pixel
    PutLe32(out, 34, static_cast<uint32_t>(pixelBytes));
    // Palette entry i is i, i, i, 0, so a pixel byte is its own grey level.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            out[kPaletteAt + 4 * i + c] = static_cast<uint8_t>(i);
    for (int row = 0; row < height; ++row) {
        uint8_t *target = out.data() + kGreyBmpHeaderBytes + stride * row;
        // File row 0 takes source row height - 1, the bottom one.
        const uint8_t *source = pixels + static_cast<size_t>(height - 1 - row) * width;
        std::copy(source, source + width, target);
        std::fill(target + width, target + stride, 255);
    }
    return out;
}

} // namespace benchcore
