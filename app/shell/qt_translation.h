// Qt's own texts (the buttons of message boxes, the file and folder choosers) in the language of
// the program: Qt's Chinese translation while the interface is Chinese, Qt's English otherwise.
#pragma once

namespace pb {

// Installs or removes Qt's Chinese translation for this language identifier (2052 = Chinese).
// True when Qt's texts now follow the language.
bool ApplyQtTranslation(int languageId);

} // namespace pb
