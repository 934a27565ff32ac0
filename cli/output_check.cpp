/*
 * Tests the places a command will write to before it does its work. Both checks return true, or
 * fill error with a sentence for the user and return false. CheckOutputPath only inspects the path
 * and its folder, while CheckTraceFile really opens the file and so leaves a new one behind if
 * none was there.
 */
#include "output_check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// "out/a.bin" gives "out", "a.bin" gives "." and "/a.bin" gives "/", where the plain cut would
// leave an empty text.
std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool CheckOutputPath(const std::string &path, std::string &error) {
    if (path == "-")
        return true;
    if (path.empty() || path.back() == '/') {
        error = "'" + path + "' is not a file name";
        return false;
    }
    struct stat info {};
    // A failed stat is no error here: the file may not exist yet, and then the folder decides.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = "not a regular file: '" + path + "'";
        return false;
    }
    const std::string folder = FolderOf(path);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        error = "cannot write '" + path + "': the folder '" + folder + "' does not exist";
        return false;
    }
    // Creating a file needs both write and search permission on its folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write '" + path + "': the folder '" + folder +
                "' is not writable: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CheckTraceFile(const std::string &path, std::string &error) {
    if (path.empty()) {
        error = "--trace needs a file name";
        return false;
    }
    // O_NONBLOCK: the open of a FIFO without a reader fails at once instead of waiting.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = "cannot write the trace file '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // fstat asks about the file that was opened, even if the path has changed since.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) {
        error = "the trace file '" + path + "' is not a regular file";
        return false;
    }
    return true;
}

} // namespace cli
