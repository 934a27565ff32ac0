/*
 * Converts between one byte per pixel and two pixels per byte; pixels 0xAB and 0xCD pack to 0xAC
 * and come back as 0xA0 and 0xC0.
 */
#include "image_pack.h"

namespace vmodule {

std::vector<uint8_t> PackImage(const fingers::Image &image) {
    std::vector<uint8_t> out(kPackedImageSize);
    for (size_t k = 0; k < kPackedImageSize; ++k)
        out[k] = static_cast<uint8_t>((image[2 * k] & 0xF0) | (image[2 * k + 1] >> 4));
    return out;
}

void UnpackImage(std::span<const uint8_t> packed, fingers::Image &image) {
    // Short input leaves the remaining pixels unchanged.
    for (size_t k = 0; k < kPackedImageSize && k < packed.size(); ++k) {
        image[2 * k] = static_cast<uint8_t>(packed[k] & 0xF0);
        image[2 * k + 1] = static_cast<uint8_t>((packed[k] & 0x0F) << 4);
    }
}

} // namespace vmodule
