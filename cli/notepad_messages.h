// The messages for a notepad text the command line refuses, in the locale's language.
#pragma once

#include "texts/notepad_text.h"

namespace cli {

const char *NotepadParseMessage(benchcore::NotepadParse result);

} // namespace cli
