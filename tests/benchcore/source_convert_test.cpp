// The 225 x 313 converter and the BMP layouts around it.
#include "images/grey_bmp.h"
#include "images/source_bmp.h"
#include "images/source_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace benchcore {
namespace {

// Builds BMP files in memory, decodes them to grey pixels and converts those to the 256 x 288
// image, then checks single pixels of the result. SourceFile writes just the header fields that
// the tests set, Convert chains DecodeSourceBmp and ConvertSourceImage, and At reads the output by
// row and column. The GreyBmp tests cover the opposite direction, from pixels to the bytes of a
// BMP file. No state is shared between the tests, as each builds its own files.
void Put32(std::vector<uint8_t> &f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A source file: pixel(x, fileRow) gives the grey value (8 bits) or the b, g, r bytes (32 bits).
std::vector<uint8_t> SourceFile(int width, int height, int bits,
                                const std::function<uint32_t(int, int)> &pixel,
                                uint32_t compression = 0) {
    // BMP rows are padded to a multiple of 4 bytes: 225 pixels take 228 bytes at 8 bits and 900 at
    // 32 bits.
    const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
    // An 8-bit file has 256 palette entries of 4 bytes after its 54 header bytes, so 54 + 1024 =
    // 1078.
    const size_t offset = bits == 8 ? 1078 : 54;
    // What is not set below stays zero, including the palette and the pixel offset field at byte
    // 10. The tests still expect such files to decode.
    std::vector<uint8_t> f(offset + stride * height, 0);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 18, static_cast<uint32_t>(width));
    Put32(f, 22, static_cast<uint32_t>(height));
    f[28] = static_cast<uint8_t>(bits);
    Put32(f, 30, compression);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixel(x, y);
            uint8_t *p = f.data() + offset + stride * y + static_cast<size_t>(x) * bits / 8;
            // A 32-bit pixel takes its value lowest byte first, so 0x1F140A is stored as blue
            // 0x0A, green 0x14, red 0x1F. Its fourth byte stays zero.
            if (bits == 8)
                p[0] = static_cast<uint8_t>(v);
            else
                p[0] = v & 0xFF, p[1] = v >> 8 & 0xFF, p[2] = v >> 16 & 0xFF;
        }
    return f;
}

uint8_t At(const std::vector<uint8_t> &image, int row, int column) {
    return image[static_cast<size_t>(row) * kImageWidth + column];
}

// The decode is checked with EXPECT because a function that returns a value cannot use ASSERT. A
// refused file is therefore reported and the conversion still runs.
std::vector<uint8_t> Convert(const std::vector<uint8_t> &file) {
    SourceImage source;
    EXPECT_EQ(DecodeSourceBmp(file, source), SourceLoad::Ok);
    return ConvertSourceImage(source.pixels);
}

// The source has no white pixel, so the white of rows 0 and 287 must come from the converter
// itself.
TEST(ImageConvert, BlackSourceGetsWhiteFirstAndLastRows) {
    auto out = Convert(SourceFile(225, 313, 8, [](int, int) { return 0u; }));
    ASSERT_EQ(out.size(), 256u * 288u);
    for (int row = 0; row < 288; ++row)
        for (int column = 0; column < 256; ++column)
            ASSERT_EQ(At(out, row, column), row == 0 || row == 287 ? 255 : 0)
                << row << ',' << column;
}

TEST(ImageConvert, OneWhitePixelOfTheTopRowLandsAboveTheBottomRow) {
    // 8 bits: the last file row is the top image row. 32 bits: rows stay in file order, so the
    // first file row takes that place.
    auto eight = Convert(
        SourceFile(225, 313, 8, [](int x, int y) { return x == 112 && y == 312 ? 255u : 0u; }));
    auto thirtyTwo = Convert(
        SourceFile(225, 313, 32, [](int x, int y) { return x == 112 && y == 0 ? 0xFFFFFFu : 0u; }));
    for (const auto *out : {&eight, &thirtyTwo}) {
        // Rows 0 and 287 are left out here, as they are white whatever the source holds.
        for (int row = 1; row < 287; ++row)
            for (int column = 0; column < 256; ++column) {
                uint8_t expected = 0;
                // Column 112 of 225 corresponds to about 112 * 256 / 225 = 127.4, so the one pixel
                // is blended over three columns with its peak at 127. Its row is 286 although it
                // is the top of the source, which shows that the output is upside down.
                if (row == 286 && column >= 126 && column <= 128)
                    expected = column == 126 ? 19 : column == 127 ? 121 : 33;
                ASSERT_EQ(At(*out, row, column), expected) << row << ',' << column;
            }
    }
}

TEST(ImageConvert, SourceRefusals) {
    SourceImage source;
    auto black = [](int, int) { return 0u; };
    // A well-formed file of another size is told apart from a damaged one, and its width and
    // height are filled in despite the refusal.
    EXPECT_EQ(DecodeSourceBmp(SourceFile(256, 288, 8, black), source), SourceLoad::WrongSize);
    EXPECT_EQ(source.width, 256);
    EXPECT_EQ(source.height, 288);
    EXPECT_EQ(DecodeSourceBmp(SourceFile(225, 313, 24, black), source), SourceLoad::BadData);
    EXPECT_EQ(DecodeSourceBmp(SourceFile(225, 313, 32, black, 3), source), SourceLoad::BadData);
    auto cut = SourceFile(225, 313, 8, black);
    // The last row ends in 3 padding bytes, so this removes no pixel. The file must be complete
    // down to its padding.
    cut.pop_back();
    EXPECT_EQ(DecodeSourceBmp(cut, source), SourceLoad::BadData);
    auto notBmp = SourceFile(225, 313, 8, black);
    notBmp[0] = 'X';
    EXPECT_EQ(DecodeSourceBmp(notBmp, source), SourceLoad::CannotOpen);
    // Twenty bytes are too few for a header, and the second one is not 'M' either.
    EXPECT_EQ(DecodeSourceBmp(std::vector<uint8_t>(20, 'B'), source), SourceLoad::CannotOpen);
}

TEST(ImageConvert, ThirtyTwoBitGreyIsTheMeanRoundedDown) {
    SourceImage source;
    // blue 10, green 20, red 31: 61 / 3 = 20.
    ASSERT_EQ(DecodeSourceBmp(SourceFile(225, 313, 32, [](int, int) { return 0x1F140Au; }), source),
              SourceLoad::Ok);
    EXPECT_EQ(source.pixels.front(), 20);
    EXPECT_EQ(source.pixels.back(), 20);
}

TEST(GreyBmp, HeaderPaletteAndRowOrder) {
    std::vector<uint8_t> image(256 * 288);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i / 256); // row number, wrapping
    // The file is 1078 bytes of header and palette plus 256 * 288 = 73728 pixel bytes, 74806
    // together. A width of 256 needs no padding.
    auto f = EncodeGreyBmp(image, 256, 288);
    ASSERT_EQ(f.size(), 74806u);
    auto le32 = [&](size_t at) {
        return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24;
    };
    EXPECT_EQ((f[0] == 'B' && f[1] == 'M'), true);
    EXPECT_EQ(le32(2), 74806);
    EXPECT_EQ(le32(10), 1078);
    EXPECT_EQ(le32(14), 40);
    EXPECT_EQ(le32(18), 256);
    EXPECT_EQ(le32(22), 288);
    EXPECT_EQ(f[26] | f[27] << 8, 1);
    EXPECT_EQ(f[28] | f[29] << 8, 8);
    EXPECT_EQ(le32(30), 0);
    EXPECT_EQ(le32(34), 73728);
    // Palette entry i is the grey i in blue, green and red with a zero fourth byte, so a pixel
    // value is its own brightness.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(le32(54 + 4 * i), i | i << 8 | i << 16) << i;
    // Row 287 was filled with 287 - 256 = 31, which differs from the 0 of row 0 and so tells the
    // two row orders apart.
    EXPECT_EQ(f[1078], 287 % 256) << "the bottom row comes first";
    EXPECT_EQ(f.back(), 0);
    // Rows shorter than the stride are padded with white.
    auto narrow = EncodeGreyBmp({1, 2, 3, 4, 5, 6}, 3, 2);
    ASSERT_EQ(narrow.size(), 1078u + 8u);
    EXPECT_EQ(std::vector<uint8_t>(narrow.begin() + 1078, narrow.end()),
              (std::vector<uint8_t>{4, 5, 6, 255, 1, 2, 3, 255}));
}

// The pixel count must equal width times height, and a refusal is an empty vector. Six pixels fail
// for 3 x 3 but fit 2 x 3, where each row of 2 grows to 4 bytes.
TEST(GreyBmp, RefusesPixelsThatDoNotFillTheSize) {
    const std::vector<uint8_t> six = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(EncodeGreyBmp(six, 3, 3).empty());
    EXPECT_TRUE(EncodeGreyBmp(six, 0, 2).empty());
    EXPECT_TRUE(EncodeGreyBmp(nullptr, 3, 2).empty());
    EXPECT_EQ(EncodeGreyBmp(six, 2, 3).size(), 1078u + 3u * 4u);
}

TEST(ImageConvert, ConvertedFileNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.bmp", "FPC_a.bmp"},
        {"/data/in/b.bmp", "FPC_b.bmp"},
        {"dir/", "FPC_"},
        {"", "FPC_"},
    };
    // What follows the last slash gets the prefix, and the folder is dropped. With nothing after
    // the slash the prefix stands alone.
    for (const auto &[path, name] : cases)
        EXPECT_EQ(ConvertedFileName(path), name) << path;
}

// A full source has 225 * 313 = 70425 pixels. The 100 given here are black, so an all-white result
// of full size shows that none of them was used.
TEST(ImageConvert, ShortSourceVectorGivesWhite) {
    const std::vector<uint8_t> out = ConvertSourceImage(std::vector<uint8_t>(100, 0));
    ASSERT_EQ(out.size(), 256u * 288u);
    EXPECT_EQ(std::count(out.begin(), out.end(), 255), 256 * 288);
}

} // namespace
} // namespace benchcore
