// A sample image of the collect command, written at its sample name.
#pragma once

#include <string>

namespace cli {

// Writes `image` (as the upload gave it) as a BMP file at `path`, whole or not at all: the
// sample folder keeps a sample that is there, so a half image must never stand under its name,
// and a sample reported written must still be there after a power cut. 0, or the library's
// result code of the failed write.
int WriteSampleImage(const unsigned char *image, const std::string &path);

} // namespace cli
