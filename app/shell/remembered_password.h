// The module password an operator asked the program to remember. It is kept for this user only,
// in the desktop's secret service (secret_store.h), never in a file of its own and never logged.
// Where no secret service is reachable nothing is remembered and nothing is written to disk.
//
// Earlier versions kept it in plain text in $XDG_CONFIG_HOME/PrintBench/module-password; each
// of these functions deletes such a file when it finds one.
#pragma once

#include <QString>

namespace pb {

// The remembered password, or an empty string when there is none (or no secret service answers,
// or what it holds is not 8 hexadecimal digits).
QString RememberedPassword();
// Keeps the password in the secret service in place of an earlier one; false when it is not 8
// hexadecimal digits or no secret service takes it.
bool RememberPassword(const QString &password);
// Removes a remembered password.
void ForgetPassword();

} // namespace pb
