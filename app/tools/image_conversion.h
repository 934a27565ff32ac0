// Converts 225 x 313 grey images of the URU sensor into the module's 256 x 288 format: the
// program's side of the bench core's converter (files and Qt types). No module and no window is
// involved.
#pragma once

#include "images/source_bmp.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace pb {

constexpr int kUruWidth = benchcore::kSourceWidth;
constexpr int kUruHeight = benchcore::kSourceHeight;

enum class UruReadResult {
    Ok,
    CannotOpen,  // the file cannot be opened, is not a BMP file or is too short for its size
    WrongSize,   // the header does not say 225 x 313
    Unsupported, // not 8 bits, not uncompressed 32 bits, or too short for its pixels
};

struct UruSource {
    int width = 0;
    int height = 0;
    // 225 x 313 grey values, row-major, inside a zeroed 73,728-byte buffer.
    std::vector<unsigned char> pixels;
};

// Reads the width and height at offsets 18 and 22, then the pixels as the header's bit count says
// (benchcore::DecodeSourceBmp). width and height are filled as soon as they are read.
UruReadResult ReadUruImage(const QString &path, UruSource *source);

// Resamples a 225 x 313 source into the 256 x 288 output (73,728 bytes, top row first): bilinear
// scaling to 282 x 286, 13 columns cropped on the left, one white row at the top and the bottom,
// then the rows turned upside down.
std::vector<unsigned char> ConvertUruToModuleImage(const unsigned char *source);

// An 8-bit grey BMP of any size: 1078-byte header with a grey palette, rows bottom row first,
// each padded with 255 to a multiple of 4 bytes. image holds width x height bytes, top row first.
// Empty for a null image or a size outside 1..65536.
QByteArray EncodeGreyBmp(const unsigned char *image, int width, int height);

// Writes bytes as the whole file, through a temporary file that replaces the target only when
// everything has been written. False when that fails; an existing file then stays as it was.
bool WriteWholeFile(const QString &path, const QByteArray &bytes);

// The name the converted file is offered under: "FPC_" followed by the source file's name.
QString ConvertedFileName(const QString &sourcePath);

} // namespace pb
