/*
 * Runs one child process of this same program per fixture and gathers its standard output through
 * a pipe. Start forks a child and adds it to runs_; Collect polls the pipes, appends what arrives
 * and, at end of file, reaps the child and moves its result out. It has to be called repeatedly
 * until no run is left. FixtureArguments prepares a child's command line, and CombinedExitStatus
 * folds the collected statuses into one.
 */
#include "fixture_runs.h"

#include "exit_codes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kSignalStatusBase = 128; // what a shell reports for a process killed by a signal
constexpr int kExecFailed = 127;       // a child whose program could not be started

std::string OwnProgram() {
    char path[PATH_MAX];
    // readlink does not terminate the path, so one byte of the buffer is held back for the zero.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    return path;
}

int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(waitStatus))
        return kSignalStatusBase + WTERMSIG(waitStatus);
    return kExitOtherCode;
}

} // namespace

// Runs not yet collected are ended here and waited for, so no child outlives the object or stays a
// zombie; their partial output is dropped.
FixtureRuns::~FixtureRuns() {
    for (Run &run : runs_) {
        ::kill(run.pid, SIGTERM);
        ::close(run.out);
        int status = 0;
        ::waitpid(run.pid, &status, 0);
    }
}

bool FixtureRuns::Start(const std::string &fixture, const std::vector<std::string> &arguments) {
    const std::string program = OwnProgram();
    if (program.empty())
        return false;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The pointers are taken only once argv is complete, since a growing vector could move its
    // strings. execv needs the closing null.
    std::vector<char *> pointers;
    for (std::string &arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    // Close-on-exec keeps the pipe ends out of other children; the dup2 copy on standard output
    // does not inherit the flag. The parent must close its write end after the fork, or Collect
    // would never see end of file.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return false;
    }
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        // Standard input stays with the parent (a label scanner feeds one process only).
        const int none = ::open("/dev/null", O_RDONLY);
        if (none >= 0)
            ::dup2(none, STDIN_FILENO);
        // Only the standard streams go on: descriptors the station inherited (from a shell or
        // a harness) are not the fixture's. Under an emulated kernel this also keeps the
        // fixture's uevent socket from being numbered, and so named, as the watching one.
        ::close_range(STDERR_FILENO + 1, ~0U, 0);
        ::execv(program.c_str(), pointers.data());
        ::_exit(kExecFailed);
    }
    ::close(pipeEnds[1]);
    Run run;
    run.result.fixture = fixture;
    run.pid = pid;
    run.out = pipeEnds[0];
    runs_.push_back(std::move(run));
    return true;
}

// A child is reaped in the same Collect step that removes it from runs_, so each pid here still
// belongs to its child.
void FixtureRuns::Signal(int signal) const {
    for (const Run &run : runs_)
        ::kill(run.pid, signal);
}

// A process that has ended still counts as running until Collect has taken its result.
bool FixtureRuns::Running(const std::string &fixture) const {
    return std::any_of(runs_.begin(), runs_.end(),
                       [&](const Run &run) { return run.result.fixture == fixture; });
}

std::vector<FixtureResult> FixtureRuns::Collect(int timeoutMs, std::vector<pollfd> *others) {
    std::vector<pollfd> fds;
    for (const Run &run : runs_)
        fds.push_back({run.out, POLLIN, 0});
    // The runs' own pipes come first and the others after them, so others[i] is found at
    // fds[ownFds + i].
    const size_t ownFds = fds.size();
    if (others != nullptr)
        fds.insert(fds.end(), others->begin(), others->end());
    // An interrupted poll is no failure: revents are still 0, so the call returns no results and
    // the caller can act on the signal.
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
        return {};
    if (others != nullptr)
        for (size_t i = 0; i < others->size(); ++i)
            (*others)[i].revents = fds[ownFds + i].revents;
    // From here fds matches runs_ index by index, and the two erase calls below keep it so.
    fds.resize(ownFds);
    std::vector<FixtureResult> ended;
    for (size_t i = 0; i < runs_.size();) {
        Run &run = runs_[i];
        bool eof = false;
        if (i < fds.size() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
            char chunk[4096];
            // At most one chunk is read per run and call, as a second read could block. Longer
            // output stays in the pipe for the next call.
            const ssize_t n = ::read(run.out, chunk, sizeof chunk);
            if (n > 0)
                run.result.json.append(chunk, static_cast<size_t>(n));
            eof = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
        }
        // The index advances only past runs that stay; after an erase the next run has moved into
        // slot i.
        if (!eof) {
            ++i;
            continue;
        }
        // Its output is complete: the process has ended or is about to.
        int status = 0;
        ::waitpid(run.pid, &status, 0);
        ::close(run.out);
        run.result.exitStatus = StatusOf(status);
        ended.push_back(std::move(run.result));
        runs_.erase(runs_.begin() + static_cast<long>(i));
        fds.erase(fds.begin() + static_cast<long>(i));
    }
    return ended;
}

// For example, --watch --port X --usb-port 1-2 with usbPort 1-4 becomes --json --port X --usb-port
// 1-4.
std::vector<std::string> FixtureArguments(const std::vector<std::string> &given,
                                          const std::string &usbPort) {
    std::vector<std::string> out;
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string &arg = given[i];
        if (arg == "--watch" || arg == "--json" || arg.rfind("--usb-port=", 0) == 0)
            continue;
        if (arg == "--usb-port") {
            // Only the two-word form has a separate value to skip; the form with = was dropped
            // whole above.
            ++i; // and its value
            continue;
        }
        out.push_back(arg);
    }
    out.insert(out.begin(), "--json");
    if (!usbPort.empty()) {
        out.push_back("--usb-port");
        out.push_back(usbPort);
    }
    return out;
}

int CombinedExitStatus(const std::vector<int> &statuses) {
    if (statuses.empty())
        return kExitSuccess;
    if (std::all_of(statuses.begin(), statuses.end(), [&](int s) { return s == statuses.front(); }))
        return statuses.front();
    // The order of this list is the priority: 0, 6 and 130 together give 130.
    for (int wanted : {static_cast<int>(kExitInterrupted), static_cast<int>(kExitStateUnknown),
                       static_cast<int>(kExitTestFailed)})
        if (std::find(statuses.begin(), statuses.end(), wanted) != statuses.end())
            return wanted;
    // Without any of those three the order of the fixtures decides: 0, 4, 5 gives 4.
    for (int s : statuses)
        if (s != 0)
            return s;
    return kExitSuccess;
}

} // namespace cli
