// Reading a file that the caller named: opened without blocking (a FIFO without a writer), taken
// only when it is a regular file, and read no further than the caller's buffer (and one byte to
// tell a longer file).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

enum class FileRead { Ok, CannotOpen, NotRegular, TooLong, ReadError };

// Reads the whole file at path into data (room for capacity bytes); *size gets the byte count.
FileRead ReadRegularFile(const char *path, uint8_t *data, size_t capacity, size_t *size);

// Opens path for reading without blocking; -1 unless it is a regular file.
int OpenRegularFile(const char *path);

} // namespace vantor
