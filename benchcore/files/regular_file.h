// Reading a file that the user named. The path is opened without blocking, so a FIFO without a
// writer or a device that never answers cannot stall the caller; anything but a regular file is
// refused; and no more than the format's bound is read, so /dev/zero or a huge file cannot use
// up the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace benchcore {

enum class FileRead {
    Ok,
    CannotOpen, // missing, no permission, or the open failed otherwise
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // longer than the bound
    ReadError,
};

// Reads the whole regular file at path into data (at most maxBytes bytes).
FileRead ReadRegularFile(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data);

// Reads at most maxBytes from the start of the regular file at path; a longer file is not an
// error (for formats that look only at a head of known size).
FileRead ReadRegularFileHead(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data);

// An English sentence for a failed read, naming the path (and the bound when it was exceeded).
std::string DescribeFileRead(FileRead result, const std::string &path, size_t maxBytes);

} // namespace benchcore
