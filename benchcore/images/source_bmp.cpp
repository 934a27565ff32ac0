/*
 * DecodeSourceBmp checks the signature, then the size, then the format, and hands the file to the
 * reader for its bit count. Each length check comes before the reads that depend on it, since the
 * byte access itself checks nothing.
 */
#include "images/source_bmp.h"

#include <algorithm>

namespace benchcore {

namespace {

uint32_t Le32(const std::vector<uint8_t> &file, size_t at) {
    // The top byte is cast before the shift, because as an int a value of 0x80 or more would reach
    // the sign bit.
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
           static_cast<uint32_t>(file[at + 3]) << 24;
}

// The height field ends at byte 25 and the compression field at byte 33.
constexpr size_t kSizeFieldsEnd = 26, kFormatFieldsEnd = 34;
constexpr size_t kEightBitRowsAt = 1078, kThirtyTwoBitPixelsAt = 54;
constexpr size_t kEightBitStride = (kSourceWidth + 3) / 4 * 4; // 228

// Needs 1078 + 228 * 313 = 72442 bytes; the 3 padding bytes of each row are skipped.
bool ReadEightBitRows(const std::vector<uint8_t> &file, std::vector<uint8_t> &pixels) {
    if (file.size() < kEightBitRowsAt + kEightBitStride * kSourceHeight)
        return false;
    for (int i = 0; i < kSourceHeight; ++i) {
        const uint8_t *row = file.data() + kEightBitRowsAt + kEightBitStride * i;
        // File row 0 lands in row 312, which turns the image top row first.
        std::copy(row, row + kSourceWidth,
                  pixels.begin() + static_cast<size_t>(kSourceHeight - 1 - i) * kSourceWidth);
    }
    return true;
}

// Blue, green, red, reserved: grey = (b + g + r) / 3, rounded down.
bool ReadThirtyTwoBitPixels(const std::vector<uint8_t> &file, std::vector<uint8_t> &pixels) {
    // Pixels of 4 bytes leave no row padding, so the file is read as one run of 70425 pixels.
    if (file.size() < kThirtyTwoBitPixelsAt + 4 * pixels.size())
        return false;
    for (size_t k = 0; k < pixels.size(); ++k) {
        const uint8_t *pixel = file.data() + kThirtyTwoBitPixelsAt + 4 * k;
        pixels[k] = static_cast<uint8_t>((pixel[0] + pixel[1] + pixel[2]) / 3);
    }
    return true;
}

} // namespace

SourceLoad DecodeSourceBmp(const std::vector<uint8_t> &file, SourceImage &image) {
    if (file.size() < kSizeFieldsEnd || file[0] != 'B' || file[1] != 'M')
        return SourceLoad::CannotOpen;
    // Stored before the comparison so a caller can report a wrong size. Read as signed, a top-down
    // file's height of -313 is refused as WrongSize.
    image.width = static_cast<int32_t>(Le32(file, 18));
    image.height = static_cast<int32_t>(Le32(file, 22));
    if (image.width != kSourceWidth || image.height != kSourceHeight)
        return SourceLoad::WrongSize;
    if (file.size() < kFormatFieldsEnd)
        return SourceLoad::BadData;
    const int bits = file[28] | file[29] << 8;
    const uint32_t compression = Le32(file, 30);
    // The readers write into existing elements and take the count from this vector, so it must
    // have its full size first.
    image.pixels.assign(static_cast<size_t>(kSourceWidth) * kSourceHeight, 0);
    bool read = false;
    if (bits == 8)
        read = ReadEightBitRows(file, image.pixels);
    else if (bits == 32 && compression == 0)
        read = ReadThirtyTwoBitPixels(file, image.pixels);
    return read ? SourceLoad::Ok : SourceLoad::BadData;
}

} // namespace benchcore
