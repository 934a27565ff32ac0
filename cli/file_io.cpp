#include "file_io.h"

#include "files/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

std::string Reason(const std::string &what, const std::string &path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

bool WriteAll(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data,
                   std::string &error) {
    const benchcore::FileRead result = benchcore::ReadRegularFile(path, maxBytes, data);
    error = benchcore::DescribeFileRead(result, path, maxBytes);
    return result == benchcore::FileRead::Ok;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &data, std::string &error) {
    struct stat existing {};
    bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = "not a regular file: '" + path + "'";
        return false;
    }
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = Reason("cannot create a file beside", path);
        return false;
    }
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = Reason("cannot write", path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace cli
