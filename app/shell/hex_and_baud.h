// Conversions of the device configuration: hexadecimal texts and baud codes.
#pragma once

#include <QString>
#include <cstdint>

namespace pb {
class Questions;
}

// Parses text as hexadecimal (32-bit, wrapping). A letter G-Z or g-z shows the "please input a
// valid hex data!" warning first; any non-hexadecimal character gives -1. An empty text gives 0.
int ParseHex(const QString &text, std::uint32_t *value, pb::Questions *questions);

// direction 0: baud index 0..4 -> multiple of 9600 (outside 1..4 gives 1);
// direction 1: multiple -> index (anything but 2, 4, 6, 12 gives 0).
int ConvertBaud(int value, int direction);

// The password bytes in the order the module expects them: the 32-bit value as it lies in memory.
void PasswordBytes(std::uint32_t password, unsigned char bytes[4]);
