#include "notepad_text.h"

#include <string>

namespace pb {

QString NotepadText(const NotepadPage &page) {
    return QString::fromStdString(benchcore::FormatNotepadText(page));
}

NotepadTextError ParseNotepadText(const QString &text, NotepadPage *page) {
    // One byte per character of the box, so that positions and lengths stay those of the text:
    // a character outside ASCII is neither a digit nor a blank.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text)
        bytes += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
    switch (benchcore::ParseNotepadText(bytes, *page)) {
    case benchcore::NotepadParse::Ok: return NotepadTextError::None;
    case benchcore::NotepadParse::BadLength: return NotepadTextError::Length;
    case benchcore::NotepadParse::NoBlank: return NotepadTextError::Separator;
    case benchcore::NotepadParse::NotHex: return NotepadTextError::Character;
    }
    return NotepadTextError::Length;
}

} // namespace pb
