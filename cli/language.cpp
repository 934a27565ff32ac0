/*
 * Derives the language from the environment and drops the carriage returns that belong to line
 * ends.
 */
#include "language.h"

#include <cstdlib>
#include <cstring>

namespace cli {

bool ChineseLocale() {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // An empty variable counts as unset; the first filled one decides, even if a later one
        // says zh_CN.
        if (value != nullptr && *value != '\0')
            return std::strncmp(value, "zh_CN", 5) == 0;
    }
    return false;
}

std::string TerminalText(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone '\r' stays; only one directly before '\n' is skipped.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace cli
