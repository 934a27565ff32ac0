/*
 * Maps each outcome of parsing a notepad text to one sentence in the locale's language, with an
 * example where the layout matters. The pointers refer to string literals, so callers need not
 * free or copy them.
 */
#include "notepad_messages.h"

#include "language.h"

namespace cli {

const char *NotepadParseMessage(benchcore::NotepadParse result) {
    switch (result) {
    case benchcore::NotepadParse::Ok: return "";
    case benchcore::NotepadParse::BadLength:
        return Pick("最多 32 个值，每个值为两位十六进制数（00 到 FF），例如 \"00 1A FF\"",
                    "give at most 32 values of two hexadecimal digits each (00 to FF), for example "
                    "\"00 1A FF\"");
    case benchcore::NotepadParse::NoBlank:
        return Pick("值之间用一个空格隔开，例如 \"00 1A FF\"",
                    "separate the values by one blank, for example \"00 1A FF\"");
    case benchcore::NotepadParse::NotHex:
        return Pick("只能输入十六进制数字 0-9、a-f、A-F",
                    "only hexadecimal digits are allowed: 0-9, a-f, A-F");
    }
    // Reached only by a value outside the listed ones; it reads as no message, like Ok.
    return "";
}

} // namespace cli
