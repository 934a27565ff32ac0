// The module password the program sends when it opens a module. It is a setting, never a
// constant of the code path: PRINTBENCH_PASSWORD in the environment, else the key
// ModulePassword of section UserSetting in info.ini, else the modules' factory password. A
// password remembered for one module is offered by Connect for that module only
// (password_keeper.h), and is never looked up here: the dialog's constructor reads this.
#pragma once

#include <QString>

namespace pb {
QString ConfiguredModulePassword();
} // namespace pb
