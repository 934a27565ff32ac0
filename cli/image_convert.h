// The converter from the other sensor's 225 x 313 images to the module's 256 x 288 format:
// bilinear resampling to 282 x 286, a crop of 13 columns from the left one row down on a white
// ground, and a vertical flip.
#pragma once

#include <cstdint>
#include <vector>

namespace cli {

// source: 225 x 313 bytes as DecodeSourceBmp stores them. Returns 256 x 288 bytes, top row
// first, ready for EncodeGreyBmp.
std::vector<uint8_t> ConvertSourceImage(const std::vector<uint8_t> &source);

} // namespace cli
