// The converter from the other sensor's 225 x 313 images to the module's 256 x 288 format:
// bilinear resampling to 282 x 286, 13 columns cropped on the left, one white row at the top and
// the bottom, and the rows turned upside down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace benchcore {

// source: 225 x 313 grey bytes as DecodeSourceBmp stores them. Returns 256 x 288 bytes, top row
// first, ready for EncodeGreyBmp.
std::vector<uint8_t> ConvertSourceImage(const uint8_t *source);

// The same for a source held in a vector; an all-white image when it is shorter than 225 x 313.
std::vector<uint8_t> ConvertSourceImage(const std::vector<uint8_t> &source);

// The name a converted file gets: "FPC_" before the source's file name (without its folder).
std::string ConvertedFileName(const std::string &sourcePath);

} // namespace benchcore
