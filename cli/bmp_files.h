// The two BMP layouts the image converter handles: the 225 x 313 source of the other sensor
// (8 bits, or 32 bits uncompressed) and the module's 256 x 288 8-bit grey file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

constexpr int kSourceWidth = 225, kSourceHeight = 313;
constexpr int kImageWidth = 256, kImageHeight = 288;

enum class SourceLoad { Ok, CannotOpen, WrongSize, BadData };

struct SourceImage {
    std::vector<uint8_t> pixels; // 225 x 313, row by row in the order described below
    int width = 0, height = 0;   // from the header, also when the size is wrong
};

// Reads the source image from the bytes of a file. 8-bit rows (at offset 1078, padded to 228
// bytes) are stored top row first; 32-bit pixels (at offset 54, grey = (b + g + r) / 3) stay in
// file order, bottom row first.
SourceLoad DecodeSourceBmp(const std::vector<uint8_t> &file, SourceImage &image);

// An 8-bit grey BMP of width x height from rows given top row first: 1078-byte header with a
// grey palette, rows bottom row first, each padded with 255 to a multiple of 4 bytes.
std::vector<uint8_t> EncodeGreyBmp(const std::vector<uint8_t> &topRowFirst, int width, int height);

} // namespace cli
