/*
 * Turns a path into a listening, non-blocking Unix stream socket in one pass: check the path's
 * length, clear away a socket file that nobody answers on, then create, bind, restrict and listen.
 * A failure fills error and returns -1, with any descriptor opened on the way closed first; on
 * success the caller owns the returned descriptor.
 */
#include "unix_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vmodule {

int ListenUnix(const std::string &path, std::string &error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        error = "socket path is empty or too long: " + path;
        return -1;
    }
    // The length check above leaves room for the terminating zero that is copied here too.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return -1;
        }
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool alive =
            probe >= 0 && connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        if (probe >= 0)
            close(probe);
        if (alive) {
            error = path + " is in use by another process";
            return -1;
        }
        // bind() refuses a name that already exists, even one without a listener, so the old file
        // goes first.
        unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // The socket file is created 0600 whatever the umask: bind() applies the umask to 0777, so a
    // private umask covers the moment of creation, and chmod() then sets the mode exactly.
    const mode_t previous = umask(0077);
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    // The umask belongs to the whole process, so it is put back straight after bind().
    umask(previous);
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        // The message is built before unlink() and close(), which may change errno.
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        if (bound)
            unlink(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace vmodule
