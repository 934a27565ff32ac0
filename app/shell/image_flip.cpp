/*
 * Mirrors images top to bottom in place by swapping whole rows from both ends towards the middle,
 * so flipping twice restores the image.
 */
#include "image_flip.h"

#include <algorithm>
#include <cstring>

void FlipImageVertically(unsigned char *image, int on) {
    if (image == nullptr || on == 0)
        return;
    // Row 0 swaps with 287, and so on up to 143 with 144.
    for (int top = 0, bottom = kImageHeight - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image + top * kImageWidth, image + (top + 1) * kImageWidth,
                         image + bottom * kImageWidth);
}

void FlipUploadedImage(unsigned char *image, int length, int on) {
    if (image == nullptr || on == 0)
        return;
    // Any other length is treated as the full layout, so the buffer must then hold 73,728 bytes.
    if (length != kPackedImageBytes) {
        FlipImageVertically(image, on);
        return;
    }
    constexpr int kRowBytes = kImageWidth / 2;
    for (int top = 0, bottom = kImageHeight - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image + top * kRowBytes, image + (top + 1) * kRowBytes,
                         image + bottom * kRowBytes);
}
