// The forms in which the library hands over a fingerprint image, and the one picture the program
// shows and writes: 256 x 288 grey bytes, top row first.
#pragma once

namespace pb {

enum class ImageLayout {
    Full,               // a USB or UDisk upload: one byte a pixel, top row first
    FullBottomRowFirst, // a BMP file loaded for a USB or UDisk module: rows in file order
    Packed,             // a serial upload or load: two 4-bit pixels a byte, top row first
};

// The layout of an upload from a module on this kind of link (0 USB, 1 COM, 2 UDisk).
ImageLayout UploadLayout(int deviceType);
// The layout PSGetImgDataFromBMP fills for a module on this kind of link.
ImageLayout LoadedFileLayout(int deviceType);

// Writes the 73,728-byte upright picture of image (kept in layout) to picture.
void ToUpright(const unsigned char *image, ImageLayout layout, unsigned char *picture);

} // namespace pb
