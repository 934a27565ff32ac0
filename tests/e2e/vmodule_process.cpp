/*
 * Runs the module binary as a child process whose endpoints live in a fresh temporary folder. The
 * constructor prepares arguments and environment, forks, and returns only once the child has
 * printed "ready", so a constructed object can be exported and controlled at once. exportTo
 * publishes the endpoint paths through environment variables, while control opens a new connection
 * for each command. pid_ ties the parts together: it is positive while there is a child to signal
 * and reap, and -1 otherwise.
 */
#include "vmodule_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::string VModuleProcess::binary;

namespace {

// This process's environment without the entries that start with one of `prefixes`.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string> &prefixes) {
    std::vector<std::string> out;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const std::string &prefix : prefixes)
            dropped = dropped || entry.rfind(prefix, 0) == 0;
        if (!dropped)
            out.push_back(entry);
    }
    return out;
}

// The result points into `strings`, which must outlive it and stay unmodified; exec needs the
// closing null to find the end of the list.
std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> out;
    for (std::string &s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

VModuleProcess::VModuleProcess(const Config &config) {
    const std::string program = config.binary.empty() ? binary : config.binary;
    std::string folder = "/tmp/" + config.folderPrefix + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so `folder` holds the real name only after this call.
    if (::mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("no temporary folder");
    folder_ = folder;
    serialPath_ = folder_ + "/com";
    usbPath_ = folder_ + "/usb.sock";
    if (config.udisk)
        udiskPath_ = folder_ + "/udisk.sock";
    controlPath_ = folder_ + "/control.sock";

    std::vector<std::string> args = {program, "--control", controlPath_};
    if (config.serial)
        args.insert(args.end(), {"--serial", serialPath_});
    if (config.usb)
        args.insert(args.end(), {"--usb", usbPath_});
    if (config.udisk)
        args.insert(args.end(), {"--udisk", udiskPath_});
    if (!config.stateFile.empty())
        args.insert(args.end(), {"--state", config.stateFile});
    args.insert(args.end(), config.extraArguments.begin(), config.extraArguments.end());
    std::vector<char *> argv = Pointers(args);
    // Built before the fork: the child only duplicates descriptors and executes.
    const bool ownEnvironment = !config.environmentWithout.empty();
    std::vector<std::string> environment;
    if (ownEnvironment)
        environment = EnvironmentWithout(config.environmentWithout);
    std::vector<char *> envp = Pointers(environment);

    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("no pipe");
    // fork + exec rather than posix_spawn: the child asks to end with the test process, so a
    // crashed test leaves no module behind.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come; a changed
        // parent pid reveals that case.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (ownEnvironment)
            ::execve(program.c_str(), argv.data(), envp.data());
        else
            ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
    // Wait for the ready line (at most 10 s).
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.find("ready") == std::string::npos) {
        // The 100 ms poll brings the loop back to the deadline check even when the child prints
        // nothing.
        pollfd p{out[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0)
            break;
        char chunk[256];
        // POLLHUP counts as well: a child that exits early makes read return 0, which ends the
        // wait at once. This depends on the parent having closed its own write end above.
        if (p.revents & (POLLIN | POLLHUP)) {
            ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            // Chunks are accumulated because "ready" may be split between two reads.
            seen.append(chunk, size_t(n));
        }
    }
    ::close(out[0]);
    if (seen.find("ready") == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child is killed and reaped
        // here.
        stop(true);
        throw std::runtime_error("vmodule did not get ready: " + seen);
    }
}

// The child is gone before its folder is removed, and the error_code overload keeps a failed
// removal from throwing out of the destructor.
VModuleProcess::~VModuleProcess() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Overwrites earlier values, which stay set after this object is gone. With comNumber 9 the serial
// path goes into VANTOR_COM9.
void VModuleProcess::exportTo(int comNumber) const {
    ::setenv(("VANTOR_COM" + std::to_string(comNumber)).c_str(), serialPath_.c_str(), 1);
    ::setenv("VANTOR_VIRTUAL_USB", usbPath_.c_str(), 1);
    if (!udiskPath_.empty())
        ::setenv("VANTOR_VIRTUAL_UDISK", udiskPath_.c_str(), 1);
}

std::string VModuleProcess::control(const std::string &command) const {
    // Close-on-exec: a program the test starts meanwhile does not hold the connection open.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, controlPath_.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return "error no control socket";
    }
    std::string line = command + "\n";
    // MSG_NOSIGNAL turns a connection closed by the module into an error return instead of a
    // SIGPIPE that would end the test process.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
        ::close(fd);
        return "error send";
    }
    std::string reply;
    char c;
    // Reads byte by byte up to the newline, which is left out of the reply. The 5 s limit applies
    // to each byte; on a timeout or a closed connection the caller gets what came so far, possibly
    // an empty string.
    while (reply.size() < 4096) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n')
            break;
        reply.push_back(c);
    }
    ::close(fd);
    return reply;
}

// Does nothing without a child, so the destructor may follow an explicit stop. A child halted by
// SIGSTOP acts on SIGTERM only after SIGCONT, and until then waitpid blocks.
void VModuleProcess::stop(bool kill) {
    if (pid_ <= 0)
        return;
    ::kill(pid_, kill ? SIGKILL : SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the pid may be reused by the system, so it must not be signalled again.
    pid_ = -1;
}
