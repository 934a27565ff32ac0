// Writes the program's pictures as the library's 256 x 288 8-bit grey BMP files.
#pragma once

#include <QString>

namespace pb {

// Writes an upright picture (73,728 grey bytes, top row first) to path as a whole file. The bytes
// are the library's own BMP (PSFingerData2BMPData), so the file does not depend on which kind of
// module was opened last. 0, or -6 (the library's "file cannot be created") when the file cannot
// be written; an existing file that is not a regular one is left alone and refused.
int WriteImageFile(const QString &path, const unsigned char *picture);

// The reason given when WriteImageFile could not write path.
QString ImageFileFailure(const QString &path);

} // namespace pb
