/*
 * Takes the first variable that is set and not empty: with LC_ALL empty and LANG=zh_CN.UTF-8, the
 * result is still Chinese.
 */
#include "messages/system_language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace vantor {

int SystemLanguageId() {
    const char *value = nullptr;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            break;
        value = nullptr;
    }
    if (value != nullptr && std::strncmp(value, "zh_CN", 5) == 0)
        return kLanguageChinese;
    return kLanguageEnglish;
}

} // namespace vantor
