// The notepad page as text: 32 two-digit hexadecimal numbers, each followed by a blank. The
// program's side (Qt strings) of the bench core's notepad text.
#pragma once

#include "texts/notepad_text.h"

#include <QString>

namespace pb {

using NotepadPage = benchcore::NotepadPage;

enum class NotepadTextError { None, Length, Separator, Character };

// "%02X " for each of the 32 bytes: 96 characters ending in a blank.
QString NotepadText(const NotepadPage &page);

// Reads text written in that form into page (bytes it does not give are 0). A text of more than
// 32 values is refused like a text of the wrong length.
NotepadTextError ParseNotepadText(const QString &text, NotepadPage *page);

} // namespace pb
