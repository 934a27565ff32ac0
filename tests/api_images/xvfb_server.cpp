#include "xvfb_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace image_tests {
namespace {

constexpr int kStartLimitMs = 30000;

// Waits up to limitMs for the child to end; true when it has been reaped.
bool Reap(pid_t pid, int limitMs) {
    for (int waited = 0; waited <= limitMs; waited += 10) {
        pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        usleep(10000);
    }
    return false;
}

// Reads the display number that Xvfb writes to its -displayfd once it accepts connections.
bool ReadDisplayNumber(int fd, std::string *number) {
    for (int waited = 0; waited < kStartLimitMs;) {
        struct pollfd p {
            fd, POLLIN, 0
        };
        int ready = poll(&p, 1, 100);
        waited += 100;
        if (ready <= 0)
            continue;
        char c;
        ssize_t got = read(fd, &c, 1);
        if (got <= 0)
            return false; // Xvfb ended without naming a display
        if (c == '\n')
            return !number->empty();
        number->push_back(c);
    }
    return false;
}

} // namespace

std::string XvfbServer::Program() {
    const char *path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = (folder.empty() ? "." : folder) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

std::unique_ptr<XvfbServer> XvfbServer::Start(int depth, std::string *why) {
    std::string program = Program();
    if (program.empty()) {
        *why = "Xvfb is not installed";
        return nullptr;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = "pipe failed";
        return nullptr;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The server ends with the test even when the test is killed before it can stop it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        // Only the write end of the pipe stays open across exec, as Xvfb's -displayfd.
        int displayFd = fcntl(fds[1], F_DUPFD, 3);
        int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::string fdText = std::to_string(displayFd);
        std::string screen = "640x480x" + std::to_string(depth);
        execl(program.c_str(), program.c_str(), "-displayfd", fdText.c_str(), "-screen", "0",
              screen.c_str(), "-nolisten", "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *why = "fork failed";
        return nullptr;
    }
    std::string number;
    bool started = ReadDisplayNumber(fds[0], &number);
    close(fds[0]);
    std::unique_ptr<XvfbServer> server(new XvfbServer(pid, ":" + number));
    if (!started) {
        *why = "Xvfb did not start within 30 s";
        return nullptr; // the destructor stops it
    }
    return server;
}

void XvfbServer::stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    if (!Reap(pid_, 5000)) {
        kill(pid_, SIGKILL);
        Reap(pid_, 5000);
    }
    pid_ = -1;
}

XvfbServer::~XvfbServer() {
    stop();
}

} // namespace image_tests
