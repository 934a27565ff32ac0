// What the file choosers for BMP images offer, in the program's language.
#pragma once

#include <QString>

namespace pb {

// The chooser filter: BMP files, then all files.
QString BmpFileFilter();
// A chosen name without an extension gets ".bmp".
QString WithBmpExtension(const QString &path);

} // namespace pb
