/*
 * Runs the virtual module as a child process whose sockets and serial link live in a temporary
 * folder of its own. The constructor returns only once the child has printed its ready text, so
 * callers can connect right away. After that exportTo publishes the paths through the environment,
 * and control sends text commands over a separate socket. The destructor stops the child before it
 * deletes the folder.
 */
#include "module_process.h"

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

namespace bench {

ModuleProcess::ModuleProcess(const std::string &binary, const std::vector<std::string> &arguments) {
    char folder[] = "/tmp/links-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        throw std::runtime_error("no temporary folder");
    folder_ = folder;
    serialPath_ = folder_ + "/com";
    usbPath_ = folder_ + "/usb.sock";
    controlPath_ = folder_ + "/control.sock";
    std::vector<std::string> args = {binary,   "--serial",  serialPath_, "--usb",
                                     usbPath_, "--control", controlPath_};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, which must therefore stay unchanged until
    // execv; the null pointer marks the end of the list.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("no pipe");
    // Taken before the fork: if the parent dies before the child has asked for its death signal,
    // the signal never comes, and the changed parent id tells the child to exit.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // no module outlives the benchmark
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Searches all text so far, because the word may arrive split over two reads.
    while (seen.find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Polls in steps of 100 ms so that the deadline is checked even while the module is
        // silent.
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char chunk[256];
        ssize_t n = ::read(out[0], chunk, sizeof chunk);
        // With the parent's write end closed, a module that exits early shows up here as end of
        // file, without waiting out the ten seconds.
        if (n <= 0)
            break;
        seen.append(chunk, size_t(n));
    }
    ::close(out[0]);
    if (seen.find("ready") == std::string::npos)
        throw std::runtime_error("the virtual module did not start: " + binary);
}

ModuleProcess::~ModuleProcess() {
    // A failed fork leaves -1 here, and kill with -1 would signal every process it is allowed to.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ModuleProcess::exportTo(int comNumber) const {
    ::setenv(("VANTOR_COM" + std::to_string(comNumber)).c_str(), serialPath_.c_str(), 1);
    ::setenv("VANTOR_VIRTUAL_USB", usbPath_.c_str(), 1);
}

// Opens a new connection for each command and returns the reply line without its newline. The
// reply is empty when the connection or the send fails; the 5 s limit applies to each byte, not to
// the whole reply.
std::string ModuleProcess::control(const std::string &command) const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, controlPath_.c_str(), sizeof address.sun_path - 1);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        std::string line = command + "\n";
        if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
            char c;
            pollfd p{fd, POLLIN, 0};
            while (::poll(&p, 1, 5000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
                reply.push_back(c);
        }
    }
    ::close(fd);
    return reply;
}

} // namespace bench
