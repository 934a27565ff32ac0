// The fingerprint image layouts and the 256 x 288 8-bit grey BMP that the library writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

inline constexpr int kImageWidth = 256;
inline constexpr int kImageHeight = 288;
// Full layout: one grey byte per pixel, top row first.
inline constexpr size_t kFullImageBytes = size_t{kImageWidth} * kImageHeight; // 73,728
// Packed layout: two 4-bit pixels per byte, the left pixel in the high four bits.
inline constexpr size_t kPackedImageBytes = kFullImageBytes / 2; // 36,864

// File and information headers plus the 256-entry grey palette.
inline constexpr size_t kBmpHeaderBytes = 1078;
// Header and pixels: the size of every BMP the library writes.
inline constexpr size_t kBmpBytes = kBmpHeaderBytes + kFullImageBytes; // 74,806
// The buffer size callers are asked to provide for an in-memory BMP.
inline constexpr int kBmpBufferBytes = 75258;

// Writes the 1078 header and palette bytes: pixel data at 1078, 256 x 288 (bottom row first),
// 8 bits per pixel, no compression, file-size and image-size fields 0, palette entry i grey i.
void WriteBmpHeader(uint8_t *header);

// Writes a whole BMP (kBmpBytes) of a full image given top row first.
void BuildBmp(const uint8_t *fullImage, uint8_t *bmp);

// Packed -> full: each 4-bit pixel v becomes the grey value v * 16.
void ExpandPackedImage(const uint8_t *packed, uint8_t *full);

// Full -> packed: keeps the high four bits of each pixel.
void PackFullImage(const uint8_t *full, uint8_t *packed);

// Copies a full image with its 288 rows in reverse order (in and out must not overlap).
void ReverseImageRows(const uint8_t *in, uint8_t *out);

} // namespace vantor
