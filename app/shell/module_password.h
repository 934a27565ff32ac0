// The module password the program sends when it opens a module. It is a setting, never a
// constant of the code path: PRINTBENCH_PASSWORD in the environment, else the password this
// user asked the Connect dialog to remember, else the key ModulePassword of section UserSetting
// in info.ini, else the modules' factory password.
#pragma once

#include <QString>

namespace pb {
QString ConfiguredModulePassword();
} // namespace pb
