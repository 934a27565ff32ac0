// Turns an uploaded fingerprint image upside down (the image flip correction).
#pragma once

constexpr int kImageWidth = 256;
constexpr int kImageHeight = 288;
constexpr int kImageBytes = kImageWidth * kImageHeight;

// Reverses the 288 rows of a 256 x 288 image in place; nothing when image is null or on is 0.
void FlipImageVertically(unsigned char *image, int on);

// The serial link delivers the packed layout: two 4-bit pixels a byte, 128 bytes a row.
constexpr int kPackedImageBytes = kImageBytes / 2;

// Flips an uploaded image in the layout its length tells: the packed rows of a 36,864-byte
// serial upload, else the full 256 x 288 rows. Nothing when image is null or on is 0.
void FlipUploadedImage(unsigned char *image, int length, int on);
