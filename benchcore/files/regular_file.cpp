#include "files/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace benchcore {

namespace {

// Reads up to limit bytes; a file that grows while it is read is cut at the limit.
FileRead ReadUpTo(int fd, size_t limit, std::vector<uint8_t> &data) {
    size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, data.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileRead::ReadError;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return FileRead::Ok;
}

FileRead Read(const std::string &path, size_t maxBytes, bool wholeFile,
              std::vector<uint8_t> &data) {
    data.clear();
    // O_NONBLOCK: the open of a FIFO without a writer returns at once; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileRead::CannotOpen;
    struct stat info {};
    FileRead result = FileRead::Ok;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        result = FileRead::NotRegular;
    else if (wholeFile && static_cast<unsigned long long>(info.st_size) > maxBytes)
        result = FileRead::TooLarge;
    if (result == FileRead::Ok) {
        // One byte past the bound tells a file that grew beyond it since fstat.
        const size_t limit = wholeFile ? maxBytes + 1 : maxBytes;
        data.resize(std::min(limit, static_cast<size_t>(info.st_size) + 1));
        result = ReadUpTo(fd, data.size(), data);
        if (result == FileRead::Ok && wholeFile && data.size() > maxBytes)
            result = FileRead::TooLarge;
    }
    ::close(fd);
    if (result != FileRead::Ok)
        data.clear();
    return result;
}

} // namespace

FileRead ReadRegularFile(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data) {
    return Read(path, maxBytes, true, data);
}

FileRead ReadRegularFileHead(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data) {
    return Read(path, maxBytes, false, data);
}

std::string DescribeFileRead(FileRead result, const std::string &path, size_t maxBytes) {
    switch (result) {
    case FileRead::Ok: return {};
    case FileRead::CannotOpen: return "cannot open '" + path + "': " + std::strerror(errno);
    case FileRead::NotRegular: return "not a regular file: '" + path + "'";
    case FileRead::TooLarge:
        return "file too large: '" + path + "', at most " + std::to_string(maxBytes) +
               " bytes are allowed";
    case FileRead::ReadError: return "cannot read '" + path + "'";
    }
    return {};
}

} // namespace benchcore
