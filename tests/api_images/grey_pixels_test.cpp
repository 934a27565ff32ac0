// Grey values as pixels of TrueColor visuals: channel scaling, byte order, row padding, and the
// layouts that are refused.
#include "images/grey_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vantor::PixelLayout;

// Turns grey values into pixels for several colour layouts and compares them with values worked
// out by hand. This helper builds the layouts from three channel masks, the depth, the bits per
// pixel, the row padding in bits and the byte order. The tests ask CanFillGreyRows about a layout,
// check single values with GreyPixel, and check whole rows with GreyRowStride and GreyRows. The
// stride has to be right before the rows are filled, because the output buffer is sized from it.
PixelLayout Layout(uint32_t r, uint32_t g, uint32_t b, int depth, int bpp, int pad, bool msb) {
    PixelLayout layout;
    layout.redMask = r;
    layout.greenMask = g;
    layout.blueMask = b;
    layout.depth = depth;
    layout.bitsPerPixel = bpp;
    layout.scanlinePad = pad;
    layout.msbFirst = msb;
    return layout;
}

const PixelLayout kRgb24In32 = Layout(0xFF0000, 0xFF00, 0xFF, 24, 32, 32, false);
// The masks match the layout above, but a depth of 32 leaves the top eight bits to no channel.
// These are expected to be all ones.
const PixelLayout kArgb32 = Layout(0xFF0000, 0xFF00, 0xFF, 32, 32, 32, false);
const PixelLayout kRgb24In32Msb = Layout(0xFF0000, 0xFF00, 0xFF, 24, 32, 32, true);
const PixelLayout kRgb565 = Layout(0xF800, 0x07E0, 0x001F, 16, 16, 32, false);
const PixelLayout kRgb565Msb = Layout(0xF800, 0x07E0, 0x001F, 16, 16, 32, true);
// Red sits in the lowest byte here. A pixel takes three bytes, so a row's length need not be a
// multiple of four before padding.
const PixelLayout kBgr24Packed = Layout(0xFF, 0xFF00, 0xFF0000, 24, 24, 32, false);
const PixelLayout kRgb30 = Layout(0x3FF00000, 0xFFC00, 0x3FF, 30, 32, 32, false);

TEST(GreyPixels, EachChannelShowsTheGreyValue) {
    struct Case {
        const char *what;
        PixelLayout layout;
        uint8_t grey;
        uint32_t pixel;
    };
    // In 565, grey 07h is less than one step of a 5-bit channel (07h >> 3 = 0) but reaches the
    // first step of green (07h >> 2 = 1), so dark greys are not exactly neutral.
    const Case cases[] = {
        {"24-bit black", kRgb24In32, 0x00, 0x000000},
        {"24-bit mid", kRgb24In32, 0x80, 0x808080},
        {"24-bit white", kRgb24In32, 0xFF, 0xFFFFFF},
        {"32-bit: alpha opaque", kArgb32, 0x80, 0xFF808080},
        {"32-bit black is opaque", kArgb32, 0x00, 0xFF000000},
        // 5 bits take g >> 3, 6 bits g >> 2: 80h -> 10h, 20h, 10h.
        {"565 mid", kRgb565, 0x80, (0x10u << 11) | (0x20u << 5) | 0x10u},
        {"565 white", kRgb565, 0xFF, 0xFFFF},
        {"565 below one step", kRgb565, 0x07, (0x00u << 11) | (0x01u << 5) | 0x00u},
        {"blue-green-red order", kBgr24Packed, 0x41, 0x414141},
        {"10-bit channels white", kRgb30, 0xFF, 0x3FFFFFFF},
        {"10-bit channels black", kRgb30, 0x00, 0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(vantor::CanFillGreyRows(c.layout)) << c.what;
        EXPECT_EQ(vantor::GreyPixel(c.layout, c.grey), c.pixel) << c.what;
    }
}

TEST(GreyPixels, RowsFollowTheServersByteOrderAndPadding) {
    const uint8_t grey[] = {0x80, 0xFF, 0x00};
    struct Case {
        const char *what;
        PixelLayout layout;
        std::vector<uint8_t> bytes; // one row of the three pixels, padding included
    };
    // Grey 80h in 565 is 8000h | 0400h | 0010h = 8410h, stored as 10h, 84h or the other way round.
    // Three such pixels take 6 bytes and are padded to 8; three 24-bit pixels take 9 and are
    // padded to 12.
    const Case cases[] = {
        {"32 bits, least significant byte first",
         kRgb24In32,
         {0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"32 bits, most significant byte first",
         kRgb24In32Msb,
         {0x00, 0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"16 bits, padded to 32", kRgb565, {0x10, 0x84, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"16 bits, most significant byte first",
         kRgb565Msb,
         {0x84, 0x10, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"24 bits, padded to 32",
         kBgr24Packed,
         {0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        // A larger stride would make GreyRows write past the end of out, so a mismatch stops the
        // test here.
        ASSERT_EQ(vantor::GreyRowStride(c.layout, 3), c.bytes.size()) << c.what;
        // Two rows, to see that the second starts after the first row's padding.
        const uint8_t twoRows[] = {grey[0], grey[1], grey[2], grey[0], grey[1], grey[2]};
        // The EEh fill shows that padding bytes are really written as zero and not just skipped.
        std::vector<uint8_t> out(2 * c.bytes.size(), 0xEE);
        vantor::GreyRows(c.layout, twoRows, 3, 2, out.data());
        std::vector<uint8_t> expected = c.bytes;
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, expected) << c.what;
    }
}

TEST(GreyPixels, LayoutsThatCannotBeFilledAreRefused) {
    struct Case {
        const char *what;
        PixelLayout layout;
    };
    // A depth of 24 uses bits 0 to 23, so FF000000h lies wholly outside it. F0F000h has a gap in
    // the middle, and its green mask fills that gap, so the masks do not overlap and only the
    // split is at fault. A padding of 4 bits would end a row inside a byte.
    const Case cases[] = {
        {"8 bits per pixel", Layout(0xE0, 0x1C, 0x03, 8, 8, 32, false)},
        {"1 bit per pixel", Layout(1, 1, 1, 1, 1, 32, false)},
        {"depth beyond the pixel", Layout(0xFF0000, 0xFF00, 0xFF, 24, 16, 32, false)},
        {"no red channel", Layout(0, 0xFF00, 0xFF, 24, 32, 32, false)},
        {"mask outside the depth", Layout(0xFF000000, 0xFF00, 0xFF, 24, 32, 32, false)},
        {"split mask", Layout(0xF0F000, 0x0F00, 0xFF, 24, 32, 32, false)},
        {"no row padding", Layout(0xFF0000, 0xFF00, 0xFF, 24, 32, 0, false)},
        {"padding not whole bytes", Layout(0xFF0000, 0xFF00, 0xFF, 24, 32, 4, false)},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(vantor::CanFillGreyRows(c.layout)) << c.what;
}

} // namespace
