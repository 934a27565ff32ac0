/*
 * Swaps whole files through a temporary sibling, and appends to files in place. open() creates the
 * sibling and sets ok_, write() adds bytes to it, and commit() syncs, closes and renames it. A
 * system call that fails before the rename is done ends in fail(), which drops the sibling, so
 * further write() and commit() calls return false until the next open(). A non-empty temp_ marks a
 * sibling that discard() still has to unlink. Appending works on the target itself and shares only
 * WriteAll with the rest.
 */
#include "files/replacement_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace benchcore {

namespace {

bool WriteAll(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // write() may take fewer bytes than asked, so the loop goes on with the rest; a return of
        // 0 counts as failure, since retrying without progress might never end.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// 0666 less the process's umask, read without changing it (umask() would, for a moment, for
// every thread of the program).
mode_t NewFileMode() {
    // Stands when the status file cannot be opened or has no Umask line: 0666 & ~022 = 0644.
    mode_t mask = 022;
    if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

} // namespace

bool ReplacementFile::fail(const std::string &what) {
    // Built before discard(), whose close and unlink may change errno. An errno of 0 leaves the
    // reason out.
    error_ =
        what + " '" + path_ + "'" + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    discard();
    return false;
}

bool ReplacementFile::open(const std::string &path) {
    discard();
    path_ = path;
    error_.clear();
    errno = 0;
    mode_t mode = NewFileMode();
    struct stat existing {};
    // lstat: a symbolic link is replaced itself, whatever it points to.
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        if (!S_ISREG(existing.st_mode)) {
            errno = 0;
            return fail("not a regular file:");
        }
        // A read-only file stays read-only; only a file the user may write is replaced.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return fail("cannot write");
        mode = existing.st_mode & 07777;
    }
    // mkstemp creates the name exclusively (0600), never through a link planted under it.
    temp_ = path + ".XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        // No file was created, so discard() must find no name to unlink.
        temp_.clear();
        return fail("cannot create a file beside");
    }
    // fchmod ignores the umask, which is why NewFileMode() subtracts it beforehand.
    if (::fchmod(fd_, mode) != 0)
        return fail("cannot write");
    ok_ = true;
    return true;
}

bool ReplacementFile::write(const void *data, size_t size) {
    if (fd_ < 0 || !ok_)
        return false;
    if (!WriteAll(fd_, static_cast<const uint8_t *>(data), size))
        return fail("cannot write");
    return true;
}

bool ReplacementFile::commit() {
    if (fd_ < 0 || !ok_)
        return false;
    // Synced before the rename, so that a crash cannot leave the path naming a file whose contents
    // never reached the disk.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // Cleared even when close failed: Linux has released the number by then, and a second close
    // could hit another thread's descriptor.
    fd_ = -1;
    if (!synced || !closed || ::rename(temp_.c_str(), path_.c_str()) != 0)
        return fail("cannot write");
    // The temporary name is gone after the rename; forgetting it keeps a later discard() from
    // unlinking it.
    temp_.clear();
    ok_ = false;
    // The new file is in place; it is written only once the folder holds the rename for good.
    if (!SyncFolderOf(path_)) {
        error_ = "cannot sync the folder of '" + path_ + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

void ReplacementFile::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    ok_ = false;
}

bool SyncFolder(const std::string &folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SyncFolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "/tmp/a.txt" gives "/tmp".
    return SyncFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

bool ReplaceFile(const std::string &path, const std::vector<uint8_t> &data, std::string &error) {
    ReplacementFile file;
    const bool ok = file.open(path) && file.write(data.data(), data.size()) && file.commit();
    error = file.error();
    return ok;
}

bool AppendToFile(const std::string &path, const void *data, size_t size, mode_t mode) {
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    struct stat info {};
    // The type is checked on the open descriptor, so it is that of the very file written. A write
    // that fails midway leaves the bytes already appended.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              WriteAll(fd, static_cast<const uint8_t *>(data), size);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace benchcore
