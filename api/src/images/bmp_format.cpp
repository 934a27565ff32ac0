#include "images/bmp_format.h"

#include <cstring>

namespace vantor {
namespace {

constexpr size_t kRowBytes = kImageWidth;
constexpr size_t kPaletteOffset = 54;

void PutLe16(uint8_t *at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

void WriteBmpHeader(uint8_t *header) {
    std::memset(header, 0, kBmpHeaderBytes);
    // File header. The file-size field (offset 2) stays 0 like every other 0 field below.
    header[0] = 'B';
    header[1] = 'M';
    PutLe32(header + 10, kBmpHeaderBytes);
    // Information header.
    PutLe32(header + 14, 40);
    PutLe32(header + 18, kImageWidth);
    PutLe32(header + 22, kImageHeight); // positive: bottom row stored first
    PutLe16(header + 26, 1);            // planes
    PutLe16(header + 28, 8);            // bits per pixel
    // Palette: entry i is blue i, green i, red i, 0.
    for (int i = 0; i < 256; ++i) {
        uint8_t *entry = header + kPaletteOffset + 4 * i;
        entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
    }
}

void BuildBmp(const uint8_t *fullImage, uint8_t *bmp) {
    WriteBmpHeader(bmp);
    ReverseImageRows(fullImage, bmp + kBmpHeaderBytes);
}

void ExpandPackedImage(const uint8_t *packed, uint8_t *full) {
    for (size_t k = 0; k < kPackedImageBytes; ++k) {
        full[2 * k] = packed[k] & 0xF0;
        full[2 * k + 1] = static_cast<uint8_t>((packed[k] & 0x0F) << 4);
    }
}

void PackFullImage(const uint8_t *full, uint8_t *packed) {
    for (size_t k = 0; k < kPackedImageBytes; ++k)
        packed[k] = static_cast<uint8_t>((full[2 * k] & 0xF0) | (full[2 * k + 1] >> 4));
}

void ReverseImageRows(const uint8_t *in, uint8_t *out) {
    for (int row = 0; row < kImageHeight; ++row)
        std::memcpy(out + (kImageHeight - 1 - row) * kRowBytes, in + row * kRowBytes, kRowBytes);
}

} // namespace vantor
