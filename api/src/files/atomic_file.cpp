#include "files/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {
namespace {

std::atomic<unsigned> tempCounter{0};

// Creates a file of a fresh name beside target; the kernel applies the umask to its mode as it
// would for any new file.
int CreateTempBeside(const std::string &target, std::string *tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempPath = target + "." + std::to_string(getpid()) + "-" +
                    std::to_string(tempCounter.fetch_add(1)) + ".tmp";
        int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Syncs the folder that holds target: only then does a rename into it survive a power cut.
bool SyncFolderOf(const std::string &target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace

bool WriteFileAtomically(const char *path, const uint8_t *data, size_t size) {
    if (path == nullptr || *path == '\0')
        return false;

    // lstat: a symbolic link at the path is replaced itself, whatever it points to; the file it
    // names (maybe another user's) is never written.
    const std::string target = path;
    struct stat existing {};
    const bool exists = lstat(path, &existing) == 0 && !S_ISLNK(existing.st_mode);
    if (exists) {
        // Devices, pipes and folders are never replaced; a read-only file stays read-only.
        if (!S_ISREG(existing.st_mode) || faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
            return false;
    }

    std::string tempPath;
    int fd = CreateTempBeside(target, &tempPath);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, data, size);
    if (ok && exists) {
        // Keep the owner where the caller may (root replacing a user's file); failing that the
        // caller owns the new file, as after any other write of a new file.
        [[maybe_unused]] int ownerKept = fchown(fd, existing.st_uid, existing.st_gid);
        ok = fchmod(fd, existing.st_mode & 07777) == 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    return SyncFolderOf(target);
}

} // namespace vantor
