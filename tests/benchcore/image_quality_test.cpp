// The image-quality figures of the station test on small crafted images.
#include "images/image_quality.h"

#include <gtest/gtest.h>

#include <functional>

namespace benchcore {
namespace {

std::vector<uint8_t> Image(int width, int height, const std::function<uint8_t(int, int)> &at) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = at(x, y);
    return pixels;
}

TEST(ImageQuality, FiguresOfCraftedImages) {
    struct Case {
        const char *name;
        std::function<uint8_t(int, int)> at;
        double mean, spread, blank;
    } cases[] = {
        {"white", [](int, int) { return uint8_t{255}; }, 255, 0, 1},
        {"columns of 0 and 200", [](int x, int) { return uint8_t(x % 2 ? 200 : 0); }, 100, 100, 0},
        // The top half flat grey, the bottom half columns: half the rows are blank.
        {"half blank", [](int x, int y) { return uint8_t(y < 4 ? 100 : (x % 2 ? 200 : 0)); }, 100,
         70.71, 0.5},
        // Rows that differ from each other but are flat each: no structure along a row.
        {"flat rows", [](int, int y) { return uint8_t(y * 30); }, 105, 68.74, 1},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> pixels = Image(8, 8, c.at);
        const ImageQuality q = MeasureImage(pixels.data(), 8, 8);
        EXPECT_NEAR(q.mean, c.mean, 0.01) << c.name;
        EXPECT_NEAR(q.spread, c.spread, 0.01) << c.name;
        EXPECT_DOUBLE_EQ(q.blankRowShare, c.blank) << c.name;
    }
    const ImageQuality none = MeasureImage(nullptr, 8, 8);
    EXPECT_EQ(none.mean + none.spread + none.blankRowShare, 0.0);
}

TEST(ImageQuality, PackedImagesExpandHighHalfFirst) {
    const uint8_t packed[] = {0xF0, 0x1E, 0x00};
    EXPECT_EQ(ExpandPackedImage(packed, 3), (std::vector<uint8_t>{0xF0, 0x00, 0x10, 0xE0, 0, 0}));
}

} // namespace
} // namespace benchcore
