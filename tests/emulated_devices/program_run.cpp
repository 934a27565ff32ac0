/*
 * Starts a program as a child whose standard output and error share one pipe, and reads that pipe
 * until it ends or a time limit passes. RunProgram builds on StartProgram and cleans up after it:
 * it closes the descriptor and reaps the pid, which a direct caller of StartProgram has to do
 * itself.
 */
#include "program_run.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace emulated {

RunningProgram StartProgram(const std::vector<std::string> &argv, int spareDescriptors) {
    RunningProgram running;
    std::vector<std::string> args = argv;
    std::vector<char *> pointers;
    for (std::string &a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    int out[2];
    if (args.empty() || ::pipe(out) != 0)
        return running;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // open takes the lowest free number and sets no close-on-exec here, so these stay open
        // across execv and push the program's own descriptors higher.
        for (int i = 0; i < spareDescriptors; ++i)
            ::open("/dev/null", O_RDONLY);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return running;
    }
    running.pid = pid;
    running.output = out[0];
    return running;
}

ProgramResult RunProgram(const std::vector<std::string> &argv, int limitSeconds) {
    ProgramResult result;
    const RunningProgram running = StartProgram(argv);
    if (running.pid < 0)
        return result;
    const pid_t pid = running.pid;
    int out[2] = {running.output, -1};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    bool timedOut = false;
    while (true) {
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // The 100 ms wait returns to the deadline check even while the child prints nothing.
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) < 0)
            break;
        if (p.revents & (POLLIN | POLLHUP)) {
            char chunk[4096];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            result.output.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // With timedOut set, the code stays -1 even if the child exited normally just before the kill.
    if (!timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace emulated
