// Image numbers and paths of the sample collection, and the check of a typed folder path.
#pragma once

#include <QString>

namespace pb {

// The decimal number at the start of text: blanks, an optional sign and digits; 0 when there is
// none. Values beyond the 32-bit range stop at its ends.
int LeadingNumber(const QString &text);

// An image number n = 10 x finger + sample, split toward zero (sample has the sign of n).
struct ImageNumber {
    int finger = 0;
    int sample = 0;
};
ImageNumber SplitImageNumber(int value);

// The finger as at least five digits, then the sample digit ("%05d%d").
QString FormatImageNumber(int finger, int sample);

// The file of an image number in a folder: "<folder>/<number>.bmp", the number as typed.
QString SampleFilePath(const QString &folder, const QString &number);

// A folder the chooser accepts: an absolute path of components separated by single slashes, no
// slash at the end (the bare root "/" is valid), at most 260 characters; no component empty,
// beginning or ending with a blank, a tab or a full stop, or holding one of " * : < > ? \ |.
bool IsValidFolderPath(const QString &path);

} // namespace pb
