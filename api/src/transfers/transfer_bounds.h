// Sizes of the objects that move between module and PC, and the bounds of the caller's buffers.
#pragma once

namespace vantor {

constexpr int kMaxTemplateBytes = 2048;
constexpr int kImageBytes = 73728;        // 256 x 288, one byte per pixel
constexpr int kImageHalfBytes = 36864;    // one USB read of an image; a whole packed image
constexpr int kImageQuarterBytes = 18432; // one USB write of an image
constexpr int kImageQuarters = 4;         // USB writes of one image
constexpr int kInfoPageBytes = 512;
constexpr int kNotepadPageBytes = 32;
constexpr int kImageRows = 288;
constexpr int kImageColumns = 256;

} // namespace vantor
