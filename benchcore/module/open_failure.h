// Why a module could not be opened, told to the user with what to do about it: the port or
// module is missing, this user may not open it (the dialout group, the udev rule), or another
// program holds it. Built from the library's kept system error (PSGetLastSystemError) and its
// text (PSGetLastErrorText), in the bench's two languages, for the program and the CLI alike.
#pragma once

#include <string>

namespace benchcore {

enum class OpenCause { Missing, PermissionDenied, Busy, Other };

// The link kinds, numbered as PSOpenDeviceEx's deviceType.
enum class OpenLink : int { Usb = 0, Serial = 1, UDisk = 2 };

// The cause an errno value stands for: ENOENT, ENODEV and ENXIO missing; EACCES and EPERM
// permission denied; EBUSY (the library's code for a port or
// module another process holds, by lock or by TIOCEXCL) busy; anything else (0 too) other.
OpenCause CauseOfSystemError(int systemError);

struct OpenFailure {
    OpenLink link = OpenLink::Serial;
    std::string port;    // "/dev/ttyUSB0", "COM3" or "USB module 0": what the user chose
    int systemError = 0; // PSGetLastSystemError() right after the failed open
    std::string detail;  // PSGetLastErrorText() right after the failed open ("" when none)
};

// One sentence or two: what is wrong with the port, what to do, and the library's text in
// parentheses when there is one. Chinese when `chinese`, else English (UTF-8).
std::string OpenFailureText(const OpenFailure &failure, bool chinese);

} // namespace benchcore
