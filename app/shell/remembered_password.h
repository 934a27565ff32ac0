// The module password an operator asked the program to remember. It is kept for this user only:
// the file module-password in $XDG_CONFIG_HOME/PrintBench (default ~/.config/PrintBench), the
// folder with mode 0700 and the file with mode 0600, holding the 8 hexadecimal digits and nothing
// else. It is never logged.
#pragma once

#include <QString>

namespace pb {

QString RememberedPasswordPath();
// The remembered password, or an empty string when there is none (or the file is not a private
// regular file of this user holding 8 hexadecimal digits).
QString RememberedPassword();
// Replaces the remembered password as a whole file; false when it cannot be written.
bool RememberPassword(const QString &password);
// Removes a remembered password.
void ForgetPassword();

} // namespace pb
