#include "plots_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace cli {

namespace {

// Drawing three charts takes about a second; a program still busy after this is stuck.
constexpr auto kPlotsTimeLimit = std::chrono::seconds(120);
// What is kept of the program's standard error for the reason of a failure.
constexpr size_t kKeptErrorBytes = 4096;

bool Executable(const std::string &path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// Beside the running executable (an installed or a build tree keeps both together), else the
// first one on PATH.
std::string FindPlotsProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string beside = (self.parent_path() / kPlotsProgram).string();
        if (Executable(beside))
            return beside;
    }
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue; // an empty entry would mean the current folder: not looked in
        const std::string candidate = folder + "/" + kPlotsProgram;
        if (Executable(candidate))
            return candidate;
    }
    return {};
}

// The last non-empty line of the program's standard error.
std::string LastLine(const std::string &text) {
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty())
            last = line;
    return last;
}

struct Outcome {
    bool started = false, timedOut = false;
    int status = 0, startError = 0;
    std::string out, err;
};

// Starts program with the arguments, no standard input, both outputs into pipes read until the
// program closes them or the time limit passes.
Outcome Run(const std::string &program, const std::vector<std::string> &args) {
    Outcome outcome;
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, execPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
        ::pipe2(execPipe, O_CLOEXEC) != 0) {
        outcome.startError = errno;
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            if (fd >= 0)
                ::close(fd);
        return outcome;
    }
    std::vector<std::string> copies = {program};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char *> arguments;
    for (std::string &copy : copies)
        arguments.push_back(copy.data());
    arguments.push_back(nullptr);
    const int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (nullInput >= 0)
            ::dup2(nullInput, STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execv(arguments[0], arguments.data());
        const int error = errno;
        (void)!::write(execPipe[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    if (nullInput >= 0)
        ::close(nullInput);
    ::close(outPipe[1]), ::close(errPipe[1]), ::close(execPipe[1]);
    if (child < 0) {
        outcome.startError = forkError;
        ::close(outPipe[0]), ::close(errPipe[0]), ::close(execPipe[0]);
        return outcome;
    }
    int execError = 0;
    outcome.started = ::read(execPipe[0], &execError, sizeof execError) != sizeof execError;
    outcome.startError = outcome.started ? 0 : execError;
    ::close(execPipe[0]);

    const auto deadline = std::chrono::steady_clock::now() + kPlotsTimeLimit;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *texts[2] = {&outcome.out, &outcome.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                if (i == 0 || texts[i]->size() < kKeptErrorBytes)
                    texts[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd &fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    while (::waitpid(child, &outcome.status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

// "det.png<TAB>caption" lines; only names of files in the folder itself are taken.
std::vector<benchcore::evaluation::PlotFile> ParsePlotLines(const std::string &folder,
                                                            const std::string &out) {
    std::vector<benchcore::evaluation::PlotFile> plots;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string name = line.substr(0, tab);
        std::error_code ec;
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.' ||
            !std::filesystem::is_regular_file(folder + "/" + name, ec))
            continue;
        plots.push_back({name, line.substr(tab + 1)});
    }
    return plots;
}

// Runs the plots program and takes the plots it lists that are files in folder.
bool RunPlotsProgram(const std::vector<std::string> &args, const std::string &folder,
                     std::vector<benchcore::evaluation::PlotFile> &plots, std::string &reason) {
    const std::string program = FindPlotsProgram();
    if (program.empty()) {
        reason = std::string(kPlotsProgram) + " is not installed";
        return false;
    }
    const Outcome outcome = Run(program, args);
    if (!outcome.started) {
        reason = "cannot start " + program + ": " + std::strerror(outcome.startError);
        return false;
    }
    if (outcome.timedOut) {
        reason =
            program + " did not finish within " + std::to_string(kPlotsTimeLimit.count()) + " s";
        return false;
    }
    if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) {
        const std::string said = LastLine(outcome.err);
        reason = program + " failed (" +
                 (WIFEXITED(outcome.status)
                      ? "exit status " + std::to_string(WEXITSTATUS(outcome.status))
                      : "signal " + std::to_string(WTERMSIG(outcome.status))) +
                 ")" + (said.empty() ? std::string() : ": " + said);
        return false;
    }
    plots = ParsePlotLines(folder, outcome.out);
    if (plots.empty()) {
        reason = program + " wrote no plots";
        return false;
    }
    return true;
}

} // namespace

bool DrawReportPlots(const std::string &folder, std::vector<benchcore::evaluation::PlotFile> &plots,
                     std::string &reason) {
    return RunPlotsProgram({folder}, folder, plots, reason);
}

bool DrawCompareDetPlot(const std::string &png, const std::vector<std::string> &reports,
                        std::string &reason) {
    std::vector<std::string> args = {"--compare", png};
    args.insert(args.end(), reports.begin(), reports.end());
    std::vector<benchcore::evaluation::PlotFile> plots;
    return RunPlotsProgram(args, std::filesystem::path(png).parent_path().string(), plots, reason);
}

} // namespace cli
