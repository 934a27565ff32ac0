// The value of one hexadecimal digit, for the texts people type: addresses, passwords, notepad
// pages.
#pragma once

namespace benchcore {

// 0..15 for 0-9, A-F and a-f; -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

} // namespace benchcore
