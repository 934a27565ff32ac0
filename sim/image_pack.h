// The serial link's image layout: two 4-bit pixels a byte, the first pixel in the high bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fingers.h"

namespace vmodule {

constexpr size_t kPackedImageSize = fingers::kImageSize / 2;

std::vector<uint8_t> PackImage(const fingers::Image &image);
// `packed` must hold kPackedImageSize bytes; a 4-bit value v becomes the grey value v * 16.
void UnpackImage(std::span<const uint8_t> packed, fingers::Image &image);

} // namespace vmodule
