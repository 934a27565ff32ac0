// "-" as a file name: standard input where a file is read, standard output where one is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Reads the file, or standard input for "-" (at most maxBytes; more is refused).
bool ReadInput(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data,
               std::string &error);

// Writes the file whole, or the bytes to standard output for "-".
bool WriteOutput(const std::string &path, const std::vector<uint8_t> &data, std::string &error);

// Whether the path means standard output or input.
inline bool IsStandardStream(const std::string &path) {
    return path == "-";
}

} // namespace cli
