#include "module_password.h"

#include "ini_file.h"
#include "user_file_places.h"

#include <cstdlib>

namespace pb {

namespace {
// The password modules leave the factory with.
constexpr const char *kFactoryPassword = "5A3C9E71";
} // namespace

QString ConfiguredModulePassword() {
    if (const char *fromEnvironment = std::getenv("PRINTBENCH_PASSWORD");
        fromEnvironment != nullptr && fromEnvironment[0] != '\0')
        return QString::fromLocal8Bit(fromEnvironment);
    const IniFile settings(UserFileToRead(UserFile::Settings));
    return settings.readString("UserSetting", "ModulePassword", kFactoryPassword);
}

} // namespace pb
