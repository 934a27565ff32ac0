/*
 * Opens a named file without waiting and checks its type on the open descriptor, so the file
 * tested is the one that gets read. One function hands that descriptor to the caller, who must
 * close it; the other reads the contents and closes it itself.
 */
#include "files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {

int OpenRegularFile(const char *path) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; regular files ignore it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        // Set after close(), which may itself change errno.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

FileRead ReadRegularFile(const char *path, uint8_t *data, size_t capacity, size_t *size) {
    *size = 0;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileRead::CannotOpen;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FileRead::NotRegular;
    }
    FileRead result = FileRead::Ok;
    size_t total = 0;
    for (;;) {
        uint8_t extra = 0;
        // With the buffer full, one byte is read into a spare variable to tell an exact fit from a
        // longer file: at capacity 10, a 10-byte file ends as Ok and an 11-byte one as TooLong.
        const bool full = total == capacity;
        const ssize_t n = full ? read(fd, &extra, 1) : read(fd, data + total, capacity - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = FileRead::ReadError;
            break;
        }
        if (n == 0)
            break;
        if (full) {
            result = FileRead::TooLong;
            break;
        }
        total += static_cast<size_t>(n);
    }
    close(fd);
    *size = total;
    return result;
}

} // namespace vantor
