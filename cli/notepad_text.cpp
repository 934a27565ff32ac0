/*
 * Converts between a notepad page and its text of two-digit hexadecimal values, and words the
 * parser's refusals. ParseNotepadText checks the length, then each value's blank and digits; its
 * result is what NotepadParseMessage takes. FormatNotepadText writes a form that the parser
 * accepts again, trailing blank included.
 */
#include "notepad_text.h"

#include "language.h"

#include <cstdio>

namespace cli {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

NotepadParse ParseNotepadText(std::string_view text, NotepadPage &page) {
    // "00 FF" has 5 characters and "00 FF " has 6, both accepted; 4 would leave a lone digit. An
    // empty text passes and gives a page of zeros.
    const size_t n = text.size();
    // Each value takes three characters with its blank; the last blank may be left out.
    if (n % 3 == 1 || n > 3 * page.size())
        return NotepadParse::BadLength;
    // Filled apart from page, so a refused text leaves the caller's page unchanged; values not
    // given stay zero.
    NotepadPage parsed{};
    size_t index = 0;
    for (size_t p = 0; p + 2 <= n; p += 3) {
        // The blank is checked before the digits of the same value, and not after the final value,
        // where the text may end.
        if (p + 2 < n && text[p + 2] != ' ')
            return NotepadParse::NoBlank;
        int high = HexDigit(text[p]), low = HexDigit(text[p + 1]);
        if (high < 0 || low < 0)
            return NotepadParse::NotHex;
        // "1A" gives 1 * 16 + 10 = 26.
        parsed[index++] = static_cast<uint8_t>(high * 16 + low);
    }
    page = parsed;
    return NotepadParse::Ok;
}

const char *NotepadParseMessage(NotepadParse result) {
    switch (result) {
    case NotepadParse::Ok: return "";
    case NotepadParse::BadLength:
        return Pick("输入格式错误，请重新输入!\r\n\r\n格式为: 00 FF (请补齐每位16进制数 00~FF)",
                    "Input format error, please re-enter! \r\n\r\n format: 00 FF (please each "
                    "filled hexadecimal number 00 ~ FF)");
    case NotepadParse::NoBlank:
        return Pick(
            "输入格式错误，请重新输入!\r\n\r\n格式为: 00 FF (每个16进制数之间用一个空格隔开)",
            "Input format error, please re-enter! \r\n\r\n format: 00 FF (hexadecimal "
            "number between with a separate space)");
    case NotepadParse::NotHex:
        return Pick("输入非法字符，请重新输入!\r\n\r\n只允许输入16进制数,如0~9，a~f，A~F",
                    "Illegal importation of characters, please re-enter! \r\n\r\n only allows the "
                    "importation of hexadecimal number, such as 0 ~ 9, a ~ f, A ~ F");
    }
    return "";
}

std::string FormatNotepadText(const NotepadPage &page) {
    std::string text;
    // Two digits, the blank and the terminating zero.
    char value[4];
    for (uint8_t byte : page) {
        std::snprintf(value, sizeof value, "%02X ", byte);
        text += value;
    }
    return text;
}

} // namespace cli
