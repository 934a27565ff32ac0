// Notepad pages as text: 32 two-digit hexadecimal values, each followed by one blank.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace benchcore {

using NotepadPage = std::array<uint8_t, 32>;

enum class NotepadParse {
    Ok,
    BadLength, // a value is cut short, or there are more than 32 values
    NoBlank,   // two values are not separated by exactly one blank
    NotHex,    // a value holds a character that is not a hexadecimal digit
};

// Reads "00 FF ..." into page; values the text does not give are 0, so "" is 32 zero bytes.
// A refused text leaves page as it was.
NotepadParse ParseNotepadText(std::string_view text, NotepadPage &page);

// "%02X " for each byte: 96 characters ending in a blank.
std::string FormatNotepadText(const NotepadPage &page);

} // namespace benchcore
