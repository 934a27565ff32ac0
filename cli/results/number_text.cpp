/*
 * Converts between double and text with std::to_chars and std::from_chars, which take no notice of
 * the locale.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>

namespace results {

namespace {
constexpr int kNumberBuffer = 64;
}

std::string ExactNumber(double value) {
    if (!std::isfinite(value))
        return "0";
    char text[kNumberBuffer];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FixedNumber(double value, int decimals) {
    if (!std::isfinite(value))
        value = 0;
    char text[kNumberBuffer];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

bool ReadNumber(const std::string &text, double &value) {
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Both tests are needed: "12abc" reads as 12 without an error but stops at the "a", while an
    // empty text sets ec. After a false result value may have been changed.
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace results
