// Whole files in and out. Outputs are written to a new file beside the target and renamed over
// it, so a reader (or a crash) sees the old file or the complete new one, never a part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Reads the regular file at path without blocking on it. Fails with a reason when it is missing,
// not a regular file (a FIFO, a folder, a device such as /dev/zero) or longer than maxBytes.
bool ReadWholeFile(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data,
                   std::string &error);

// Writes data as the file at path by the bench core's rule (files/replacement_file.h): a new
// file renamed onto the path, so a symbolic link there is replaced, never written through; mode
// 0666 less the umask for a new file, an existing regular file keeps its permission bits.
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &data, std::string &error);

} // namespace cli
