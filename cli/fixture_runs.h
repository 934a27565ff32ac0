// Station tests of several fixtures at once: each fixture's test runs as a printbench-cli
// process of its own (the same program, started without a shell), so that fixtures share no
// library state, and its one JSON object is collected when it ends.
#pragma once

#include <poll.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cli {

struct FixtureResult {
    std::string fixture;
    int exitStatus = -1; // 128 + signal when the process was killed
    std::string json;    // the process's standard output: one JSON object
};

class FixtureRuns {
  public:
    FixtureRuns() = default;
    FixtureRuns(const FixtureRuns &) = delete;
    FixtureRuns &operator=(const FixtureRuns &) = delete;
    ~FixtureRuns();

    // Starts printbench-cli with the arguments for the fixture; false when it cannot start.
    bool Start(const std::string &fixture, const std::vector<std::string> &arguments);
    bool Running(const std::string &fixture) const;
    // Sends the signal to every test still running.
    void Signal(int signal) const;
    size_t running() const { return runs_.size(); }

    // Waits up to timeoutMs (-1: no limit) for output or an end, or for one of `others` (the
    // watch's other descriptors, whose revents it fills in); the runs that ended, in the order
    // they did.
    std::vector<FixtureResult> Collect(int timeoutMs, std::vector<pollfd> *others = nullptr);

  private:
    struct Run {
        FixtureResult result;
        pid_t pid = -1;
        int out = -1;
    };
    std::vector<Run> runs_;
};

// The arguments of one fixture's test: the given ones without the options that choose the
// fixtures (--watch, --usb-port) and --json, then --json and the fixture's own --usb-port (none
// for a serial fixture, which keeps its --port or --com).
std::vector<std::string> FixtureArguments(const std::vector<std::string> &given,
                                          const std::string &usbPort);

// The statuses of several fixtures as one: the same status when they agree, else 130 when one
// was stopped, 7 when one is unknown, 6 when one failed, else the first that is not 0.
int CombinedExitStatus(const std::vector<int> &statuses);

} // namespace cli
