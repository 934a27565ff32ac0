/*
 * Parses typed numbers and writes the output argument only on success, so a caller's default
 * survives a bad text.
 */
#include "numbers.h"

#include "texts/hex_digit.h"

#include <charconv>

namespace cli {

bool ParseInteger(std::string_view text, long long low, long long high, long long &value) {
    if (text.empty())
        return false;
    long long parsed = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed, 10);
    // An overflow sets ec, and a suffix as in "12a" leaves ptr short of the end; both are refused
    // like a value out of range.
    if (ec != std::errc() || ptr != end || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool ParseHex8(std::string_view text, uint32_t &value) {
    if (text.size() != 8)
        return false;
    uint32_t parsed = 0;
    for (char c : text) {
        const int digit = benchcore::HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return false;
        // Each digit moves the earlier ones up four bits; eight digits fill the 32 bits exactly.
        parsed = parsed << 4 | static_cast<uint32_t>(digit);
    }
    value = parsed;
    return true;
}

bool ParseBaudRate(std::string_view text, int &multiple) {
    long long rate = 0;
    if (!ParseInteger(text, 9600, 115200, rate))
        return false;
    // The range alone is not enough: 9601 lies inside it but matches no multiple, while 57600
    // matches 6.
    for (int m : {1, 2, 4, 6, 12}) {
        if (rate == 9600LL * m) {
            multiple = m;
            return true;
        }
    }
    return false;
}

} // namespace cli
