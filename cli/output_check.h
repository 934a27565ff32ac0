// Checks made before slow work starts: that an output file can be written and that the trace
// file can be appended to. A command that would fail at its end fails at its start instead.
#pragma once

#include <string>

namespace cli {

// "-" (standard output) always passes. Otherwise the folder must exist and be writable and the
// path must not name a folder or any other file that is not a regular file.
bool CheckOutputPath(const std::string &path, std::string &error);

// Opens the trace file for appending as the library will (creating it, mode 0600) and closes it.
bool CheckTraceFile(const std::string &path, std::string &error);

} // namespace cli
