// The module's image file: an 8-bit grey BMP with a 1078-byte header (grey palette), rows
// bottom row first, each padded with 255 to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchcore {

constexpr int kImageWidth = 256, kImageHeight = 288;
constexpr int kImageBytes = kImageWidth * kImageHeight;
constexpr int kGreyBmpHeaderBytes = 1078;

// The file for width x height bytes given top row first. Empty when pixels is null or the size
// is outside 1..65536 in either direction.
std::vector<uint8_t> EncodeGreyBmp(const uint8_t *pixels, int width, int height);

// The same for pixels held in a vector; empty when it holds fewer than width x height bytes.
inline std::vector<uint8_t> EncodeGreyBmp(const std::vector<uint8_t> &pixels, int width,
                                          int height) {
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    return EncodeGreyBmp(pixels.data(), width, height);
}

} // namespace benchcore
