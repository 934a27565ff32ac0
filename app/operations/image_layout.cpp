#include "image_layout.h"

#include "../shell/device_entry.h"
#include "../shell/image_flip.h"

#include <algorithm>

namespace pb {

ImageLayout UploadLayout(int deviceType) {
    return deviceType == kDeviceCom ? ImageLayout::Packed : ImageLayout::Full;
}

ImageLayout LoadedFileLayout(int deviceType) {
    return deviceType == kDeviceCom ? ImageLayout::Packed : ImageLayout::FullBottomRowFirst;
}

void ToUpright(const unsigned char *image, ImageLayout layout, unsigned char *picture) {
    switch (layout) {
    case ImageLayout::Full: std::copy(image, image + kImageBytes, picture); return;
    case ImageLayout::FullBottomRowFirst:
        for (int row = 0; row < kImageHeight; ++row)
            std::copy_n(image + (kImageHeight - 1 - row) * kImageWidth, kImageWidth,
                        picture + row * kImageWidth);
        return;
    case ImageLayout::Packed:
        // Pixel 2k sits in the high four bits of byte k, pixel 2k + 1 in the low four; a 4-bit
        // value v stands for the grey value v * 16.
        for (int k = 0; k < kPackedImageBytes; ++k) {
            picture[2 * k] = static_cast<unsigned char>(image[k] & 0xF0);
            picture[2 * k + 1] = static_cast<unsigned char>((image[k] & 0x0F) << 4);
        }
        return;
    }
}

} // namespace pb
