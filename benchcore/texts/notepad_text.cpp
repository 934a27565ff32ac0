/*
 * Turns a 32-byte page into hexadecimal text and back; the parser checks the length first, then
 * steps three characters at a time, and it accepts what the formatter writes, closing blank
 * included.
 */
#include "texts/notepad_text.h"

#include "texts/hex_digit.h"

#include <cstdio>

namespace benchcore {

NotepadParse ParseNotepadText(std::string_view text, NotepadPage &page) {
    const size_t n = text.size();
    // Each value takes three characters with its blank; the last blank may be left out.
    if (n % 3 == 1 || n > 3 * page.size())
        return NotepadParse::BadLength;
    NotepadPage parsed{};
    size_t index = 0;
    for (size_t p = 0; p + 2 <= n; p += 3) {
        // The first test is false only for a last value without its blank: in "00 FF" (n = 5) the
        // second value starts at 3, and 3 + 2 is the end.
        if (p + 2 < n && text[p + 2] != ' ')
            return NotepadParse::NoBlank;
        const int high = HexDigitValue(static_cast<unsigned char>(text[p]));
        const int low = HexDigitValue(static_cast<unsigned char>(text[p + 1]));
        if (high < 0 || low < 0)
            return NotepadParse::NotHex;
        parsed[index++] = static_cast<uint8_t>(high * 16 + low);
    }
    page = parsed;
    return NotepadParse::Ok;
}

std::string FormatNotepadText(const NotepadPage &page) {
    std::string text;
    char value[4];
    for (uint8_t byte : page) {
        std::snprintf(value, sizeof value, "%02X ", byte);
        text += value;
    }
    return text;
}

} // namespace benchcore
