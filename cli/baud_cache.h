// The last baud rate a serial module answered at, per port, so that the next command tries that
// rate first instead of detecting it again (a silent rate costs a second). The file is
// $XDG_CACHE_HOME/PrintBench/cli-baud (default ~/.cache/PrintBench/cli-baud): one line per port,
// "<multiple of 9600> <port path>", written whole through a file beside it.
#pragma once

#include <string>

namespace cli {

// The remembered multiple for the port (its canonical path), or 0.
int CachedBaudMultiple(const std::string &port);

// Remembers the multiple for the port; a failure to write only costs the next detection.
void RememberBaudMultiple(const std::string &port, int multiple);

// The cache file's path.
std::string BaudCachePath();

} // namespace cli
