// Strict parsing of the numbers that users type: the whole text must be the number.
#pragma once

#include <cstdint>
#include <string_view>

namespace cli {

// Decimal integer within [low, high]; no sign other than a leading '-', no blanks, no suffix.
bool ParseInteger(std::string_view text, long long low, long long high, long long &value);

// Exactly 8 hexadecimal digits (either case), the form of module passwords and addresses.
bool ParseHex8(std::string_view text, uint32_t &value);

// The line speeds the modules know: 9600, 19200, 38400, 57600, 115200. Gives the multiple of
// 9600 the library takes (1, 2, 4, 6, 12).
bool ParseBaudRate(std::string_view text, int &multiple);

} // namespace cli
