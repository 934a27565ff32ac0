#include "file_io.h"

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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot open", path);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a regular file: '" + path + "'";
        return false;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        error = "file too large: '" + path + "' has " + std::to_string(info.st_size) +
                " bytes, at most " + std::to_string(maxBytes) + " are allowed";
        return false;
    }
    data.assign(static_cast<size_t>(info.st_size), 0);
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = Reason("cannot read", path);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break; // the file shrank while being read: keep what is there
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    ::close(fd);
    return true;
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
