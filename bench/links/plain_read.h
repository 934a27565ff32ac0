// The floor for the library's CPU time: a plain loop that sends the image upload command on the
// serial line itself and read()s the answer and the data packets until their bytes are in,
// with no frame handling.
#pragma once

#include <string>

namespace bench {

// Runs the loop on the tty at `path` at `baud`; returns the thread's CPU seconds, or a
// negative number when the bytes did not come.
double PlainReadImageCpu(const std::string &path, int baud, size_t expectedBytes);

} // namespace bench
