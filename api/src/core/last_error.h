// The cause of the most recent link failure on the calling thread: the system error (errno)
// and a text naming what failed, as PSGetLastSystemError and PSGetLastErrorText give them.
// A result code says only that an open or a transfer failed; this says why (no such port,
// permission denied, held by another process), so that a program can tell the user what to do.
#pragma once

#include <string>

namespace vantor {

// Forgets the last cause (PSOpenDeviceEx starts with this).
void ClearLastError();

// Records a failure: `what` names the step and the object ("open /dev/ttyUSB0"), systemError
// the errno value. The text becomes "what: <the system's English text of systemError>".
void SetLastError(const std::string &what, int systemError);

int LastSystemError();
const char *LastErrorText();

} // namespace vantor
