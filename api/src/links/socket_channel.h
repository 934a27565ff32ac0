// The virtual USB and UDisk links: a Unix stream socket to a virtual module. Each message is a
// type byte, a 4-byte little-endian payload length and the payload:
//   C control block -> c status;  W bytes -> w status;  R wanted length -> r status + data.
// UDisk links send no control step.
#pragma once

#include "links/link.h"

#include <memory>
#include <string>
#include <vector>

namespace vantor {

// The socket paths of VANTOR_VIRTUAL_USB or VANTOR_VIRTUAL_UDISK (':'-separated).
std::vector<std::string> VirtualModulePaths(const char *variable);

// Connects to the virtual module at `path`; nullptr when nothing listens there.
std::unique_ptr<BlockChannel> OpenSocketChannel(const std::string &path, bool sendsControlStep);

} // namespace vantor
