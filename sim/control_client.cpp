/*
 * Connects to a Unix stream socket, sends one line, reads until a newline arrives and turns the
 * reply into an exit code. One call makes the whole exchange, and failures go through a helper
 * that writes to standard error, so standard output carries only the reply.
 */
#include "control_client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vmodule {

namespace {

// The module answers at once; this much is a module that is stuck or gone.
constexpr int kTellAnswerMs = 5000;
constexpr int kReplied = 0, kRefused = 1, kUnreachable = 4;

int Unreachable(const std::string &path, const char *what) {
    std::fprintf(stderr, "vmodule: control socket %s: %s\n", path.c_str(), what);
    return kUnreachable;
}

} // namespace

int TellControl(const std::string &path, const std::string &line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, since the copy below includes the terminating null.
    if (path.size() >= sizeof address.sun_path)
        return Unreachable(path, "path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return Unreachable(path, std::strerror(error));
    }
    const std::string message = line + "\n";
    size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL makes a closed peer an error here, where SIGPIPE would end the process.
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return Unreachable(path, "the module closed the connection");
        }
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    while (reply.find('\n') == std::string::npos) {
        // The wait restarts after each piece, so the limit bounds silence, not total time.
        pollfd ready{fd, POLLIN, 0};
        const int r = ::poll(&ready, 1, kTellAnswerMs);
        if (r < 0 && errno == EINTR)
            continue;
        char buffer[512];
        // A timeout becomes -1 to share the failure exit; r == 0 still tells it apart there.
        const ssize_t n = r > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
        if (n <= 0) {
            ::close(fd);
            return Unreachable(path, r == 0 ? "no answer" : "the module closed the connection");
        }
        reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    reply.resize(reply.find('\n'));
    std::printf("%s\n", reply.c_str());
    // Searching backwards from position 0 makes this a prefix test.
    return reply.rfind("ok", 0) == 0 ? kReplied : kRefused;
}

} // namespace vmodule
