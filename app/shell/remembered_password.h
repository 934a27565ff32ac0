// The module passwords an operator asked the program to remember: one per module, keyed by its
// link and address, kept for this user only in the desktop's secret service (secret_store.h),
// never in a file of its own and never logged. Where no secret service is reachable nothing is
// remembered and nothing is written to disk. The dialog reaches them through a worker
// (password_keeper.h) only.
//
// Earlier versions kept one password for all modules in plain text in
// $XDG_CONFIG_HOME/PrintBench/module-password; the keeper deletes such a file when it finds one.
#pragma once

#include "connect_request.h"

#include <QString>

namespace pb {

// The key of a module's password: the name the opened-device list gives its link (USB_No.0,
// Dev_COM3, ...) and its address, "Dev_COM3@FFFFFFFF".
QString PasswordKey(const FoundModule &module, const QString &address);

// True for 8 hexadecimal digits.
bool IsPassword(const QString &text);

// Deletes the plain-text file of earlier versions, so that no copy stays on disk.
void DeleteOldPasswordFile();

// The remembered password of the module with this key, or an empty string; waits for the
// secret service (a prompt included), so never on the dialog's thread.
QString RememberedPassword(const QString &key);

} // namespace pb
