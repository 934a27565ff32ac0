/*
 * Moves whole byte buffers in or out, through the file functions for a named file and through the
 * descriptors directly for "-". The direct loops are needed because one read or write may move
 * only part of the data.
 */
#include "standard_streams.h"

#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

bool ReadInput(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data,
               std::string &error) {
    if (!IsStandardStream(path))
        return ReadWholeFile(path, maxBytes, data, error);
    // On failure data may still hold the chunks read so far.
    data.clear();
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        // Checked before the insert, so data never exceeds the limit. With a limit of 100000,
        // chunks of 65536 and 40000 fail at the second; exactly 100000 bytes pass.
        if (data.size() + static_cast<size_t>(n) > maxBytes) {
            error = "standard input holds more than " + std::to_string(maxBytes) +
                    " bytes, the most allowed here";
            return false;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
}

bool WriteOutput(const std::string &path, const std::vector<uint8_t> &data, std::string &error) {
    if (!IsStandardStream(path))
        return WriteWholeFile(path, data, error);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes also ends the loop, which could otherwise spin forever.
        if (n <= 0) {
            error = std::string("cannot write standard output: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace cli
