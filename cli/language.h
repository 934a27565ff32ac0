// The language of the texts: Chinese when the locale (LC_ALL, else LC_MESSAGES, else LANG)
// starts with zh_CN, English otherwise; the library's result texts follow the same rule.
#pragma once

#include <string>

namespace cli {

bool ChineseLocale();

// The text of the locale's language.
inline const char *Pick(const char *chinese, const char *english) {
    return ChineseLocale() ? chinese : english;
}

// A system text as a terminal shows it: its "\r\n" line ends become "\n".
std::string TerminalText(const std::string &text);

} // namespace cli
