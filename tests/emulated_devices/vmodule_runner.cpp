#include "vmodule_runner.h"

#include <chrono>
#include <csignal>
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

namespace emulated {

std::string VModuleRunner::binary;

namespace {

bool StartsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> out;
    for (std::string &s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::vector<std::string> EnvironmentWithoutEmulation() {
    std::vector<std::string> out;
    for (char **e = environ; *e != nullptr; ++e) {
        if (StartsWith(*e, "LD_PRELOAD=") || StartsWith(*e, "UMOCKDEV_"))
            continue;
        out.emplace_back(*e);
    }
    return out;
}

VModuleRunner::VModuleRunner(const std::vector<std::string> &extraArguments) {
    char folder[] = "/tmp/vantor-emulated-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        throw std::runtime_error("no temporary folder");
    folder_ = folder;
    usbSocket_ = folder_ + "/usb.sock";
    udiskSocket_ = folder_ + "/udisk.sock";
    controlSocket_ = folder_ + "/control.sock";

    std::vector<std::string> args = {binary,       "--usb",     usbSocket_,    "--udisk",
                                     udiskSocket_, "--control", controlSocket_};
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    std::vector<std::string> environment = EnvironmentWithoutEmulation();
    std::vector<char *> argv = Pointers(args);
    std::vector<char *> envp = Pointers(environment);

    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("no pipe");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The module ends with the test process, also when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + binary);
    }
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) < 0)
            break;
        if (p.revents & (POLLIN | POLLHUP)) {
            char chunk[256];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            seen.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(out[0]);
    if (seen.find("ready") == std::string::npos) {
        stop();
        throw std::runtime_error("vmodule did not get ready: " + seen);
    }
}

VModuleRunner::~VModuleRunner() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void VModuleRunner::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string VModuleRunner::control(const std::string &command) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, controlSocket_.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return "error no control socket";
    }
    const std::string line = command + "\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
        ::close(fd);
        return "error send";
    }
    std::string reply;
    char c = 0;
    while (reply.size() < 4096) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n')
            break;
        reply.push_back(c);
    }
    ::close(fd);
    return reply;
}

bool VModuleRunner::controlOk(const std::string &command) const {
    return control(command).rfind("ok", 0) == 0;
}

} // namespace emulated
