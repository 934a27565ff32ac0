// The system language as a language identifier: 2052 (Chinese, PRC) when the POSIX locale
// (LC_ALL, else LC_MESSAGES, else LANG) starts with zh_CN, 1033 (English) otherwise.
#pragma once

namespace vantor {

constexpr int kLanguageChinese = 2052;
constexpr int kLanguageEnglish = 1033;

int SystemLanguageId();

} // namespace vantor
