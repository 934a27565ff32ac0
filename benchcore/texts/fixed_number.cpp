/*
 * Formats doubles with std::to_chars, which ignores the locale, in a stack buffer; a conversion
 * that reports an error gives an empty text.
 */
#include "texts/fixed_number.h"

#include <charconv>
#include <cmath>

namespace benchcore {

namespace {

constexpr int kMaxDecimals = 17;
// The longest case needs 1 sign + 309 digits + 1 point + 17 decimals = 328 characters.
constexpr size_t kBufferBytes = 400; // the largest double in fixed form, with the decimals

} // namespace

std::string FixedNumber(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > kMaxDecimals)
        decimals = kMaxDecimals;
    char text[kBufferBytes];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so end marks where the text stops.
    return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string ShortestNumber(double value) {
    char text[kBufferBytes];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

} // namespace benchcore
