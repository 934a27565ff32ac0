// Listening Unix stream sockets for the USB, UDisk and control sides.
#pragma once

#include <string>

namespace vmodule {

// Listens on `path`, a socket file of mode 0600 whatever the umask (only this user may connect).
// A socket file left behind by a dead process is replaced; a regular file,
// or a socket that another process still answers on, is refused. Returns the non-blocking
// descriptor, or -1 with `error` set.
int ListenUnix(const std::string &path, std::string &error);

} // namespace vmodule
