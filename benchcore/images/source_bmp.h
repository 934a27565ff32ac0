// Reading the other sensor's 225 x 313 BMP images, which the converter turns into the module's
// format. Only the size, the bit count and the compression of the header are used; 8-bit rows
// are read from offset 1078 and 32-bit pixels from offset 54, whatever the header's data offset
// says, as the images of that sensor are laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchcore {

constexpr int kSourceWidth = 225, kSourceHeight = 313;

// The bytes a source file is read for at most: the 32-bit form is the longer one.
constexpr size_t kSourceBmpMaxBytes = 54 + 4 * kSourceWidth * kSourceHeight;

enum class SourceLoad {
    Ok,
    CannotOpen, // not a BMP file ("BM"), or too short for its size fields
    WrongSize,  // the header does not say 225 x 313
    BadData,    // not 8 bits, not uncompressed 32 bits, or too short for its pixel rows
};

struct SourceImage {
    // 225 x 313 grey values, row by row: for 8 bits the file's last row first (top row first),
    // for 32 bits in file order (bottom row first).
    std::vector<uint8_t> pixels;
    int width = 0, height = 0; // from the header, also when the size is wrong
};

SourceLoad DecodeSourceBmp(const std::vector<uint8_t> &file, SourceImage &image);

} // namespace benchcore
