// The text Open Device shows when the opening rule found no module it could open: a module
// that answered and refused the password is told apart from one that did not answer at all,
// and a port that could not be opened is named with its cause.
#pragma once

#include "opening/module_opening.h"

#include <QString>

namespace pb {

QString OpenFailureText(const benchcore::OpeningResult &result, bool chinese);

// Why the last open of the rule failed, with what to do (missing, permission denied, busy), for
// the failure message; empty when the last open succeeded. `port` is what the operator chose
// ("COM3", "USB_No.0").
QString OpenFailureCause(const benchcore::OpeningResult &result, int deviceType,
                         const QString &port, bool chinese);

} // namespace pb
