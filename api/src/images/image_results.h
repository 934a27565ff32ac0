// Result codes of the image functions.
#pragma once

namespace vantor {

inline constexpr int kImageOk = 0;
inline constexpr int kImageFileNotCreated = -6;
inline constexpr int kImageFileNotRead = -7;
inline constexpr int kImageNoMemory = -9;
// "Invalid fingerprint image": the image could not be drawn.
inline constexpr int kImageNotDrawn = 21;

} // namespace vantor
