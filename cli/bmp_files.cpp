/*
 * Reads two fixed source layouts into 225 x 313 grey pixels and writes 8-bit grey BMP files.
 * Header numbers are taken apart and put together byte by byte in little-endian order, whatever
 * the host uses. The decoder checks signature and dimensions first, then the byte count its layout
 * needs, and only then touches the pixel data.
 */
#include "bmp_files.h"

namespace cli {

namespace {

// The top byte is widened to unsigned before the shift, since 128 or more shifted by 24 does not
// fit a signed int. The caller must make sure that four bytes exist from at.
uint32_t Le32(const std::vector<uint8_t> &file, size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
           static_cast<uint32_t>(file[at + 3]) << 24;
}

void PutLe32(std::vector<uint8_t> &out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr size_t kHeaderBytes = 54, kPaletteBytes = 1024,
                 kPixelOffset = kHeaderBytes + kPaletteBytes;

} // namespace

SourceLoad DecodeSourceBmp(const std::vector<uint8_t> &file, SourceImage &image) {
    // 34 bytes reach just past the compression field at 30, the last header field read here.
    if (file.size() < 34 || file[0] != 'B' || file[1] != 'M')
        return SourceLoad::CannotOpen;
    // A negative height, which BMP uses for rows stored top first, is refused as a wrong size.
    image.width = static_cast<int>(Le32(file, 18));
    image.height = static_cast<int>(Le32(file, 22));
    if (image.width != kSourceWidth || image.height != kSourceHeight)
        return SourceLoad::WrongSize;
    int bits = file[28] | file[29] << 8;
    uint32_t compression = Le32(file, 30);
    image.pixels.assign(kSourceWidth * kSourceHeight, 0);
    if (bits == 8) {
        const size_t stride = 228; // 225 bytes padded to a multiple of 4
        if (file.size() < kPixelOffset + stride * kSourceHeight)
            return SourceLoad::BadData;
        for (int i = 0; i < kSourceHeight; ++i) {
            const uint8_t *row = file.data() + kPixelOffset + stride * i;
            // Flips the rows: file row 0 goes to image row 312, file row 312 to image row 0.
            uint8_t *target = image.pixels.data() + (kSourceHeight - 1 - i) * kSourceWidth;
            std::copy(row, row + kSourceWidth, target);
        }
        return SourceLoad::Ok;
    }
    if (bits == 32 && compression == 0) {
        const size_t stride = 4 * kSourceWidth;
        if (file.size() < kHeaderBytes + stride * kSourceHeight)
            return SourceLoad::BadData;
        for (size_t k = 0; k < image.pixels.size(); ++k) {
            const uint8_t *pixel = file.data() + kHeaderBytes + 4 * k;
            image.pixels[k] = static_cast<uint8_t>((pixel[0] + pixel[1] + pixel[2]) / 3);
        }
        return SourceLoad::Ok;
    }
    return SourceLoad::BadData;
}

std::vector<uint8_t> EncodeGreyBmp(const std::vector<uint8_t> &topRowFirst, int width, int height) {
    // Rounds a row up to whole 32-bit units: 225 pixels are 1800 bits, (1800 + 31) / 32 = 57
    // units, 228 bytes.
    const size_t stride = ((static_cast<size_t>(width) * 8 + 31) / 32) * 4;
    const size_t pixelBytes = stride * static_cast<size_t>(height);
    std::vector<uint8_t> out(kPixelOffset + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, static_cast<uint32_t>(out.size()));
    PutLe32(out, 10, kPixelOffset);
    PutLe32(out, 14, 40);
    PutLe32(out, 18, static_cast<uint32_t>(width));
    PutLe32(out, 22, static_cast<uint32_t>(height));
    out[26] = 1;
    out[28] = 8;
    PutLe32(out, 34, static_cast<uint32_t>(pixelBytes));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            out[kHeaderBytes + 4 * i + c] = static_cast<uint8_t>(i);
    // topRowFirst must hold at least width x height bytes; file row 0 is taken from its last row.
    for (int row = 0; row < height; ++row) {
        uint8_t *target = out.data() + kPixelOffset + stride * row;
        const uint8_t *source = topRowFirst.data() + static_cast<size_t>(height - 1 - row) * width;
        std::copy(source, source + width, target);
        std::fill(target + width, target + stride, 255);
    }
    return out;
}

} // namespace cli
