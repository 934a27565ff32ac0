// The station test of 8 fixtures in parallel against the time of one, on emulated USB modules,
// in two configurations measured in the same run, round by round in turn:
//
// - one emulated bus: a root hub, a hub on its port 1 and a module on each of the hub's ports
//   1 to 8, all in this process's one umockdev testbed, each an emulated usbfs device that
//   forwards to a virtual module process of its own. printbench-cli runs the fixtures given by
//   --usb-port in parallel; the single fixture is measured on its own.
// - one emulated bus per fixture: 8 bus processes (this program with --bus N), each with a
//   testbed of its own holding the root hub, the hub and the one module on the hub's port N,
//   each running printbench-cli on that one fixture when told to go. The same station test, the
//   same protocol, the same virtual modules and the same results file; only umockdev's one
//   relaying thread per testbed is no longer shared by the 8 fixtures.
//
// So the tests run through the library's real libusb channel, as on a line. Prints the best of a
// few rounds of each and their ratios; the target is at most 1.3 x the time of one on the one
// bus (exit status 1 when missed).
//
// usage (with umockdev's preload, see the CMake target emulated_station_bench):
//   emulated_station_bench <printbench-cli> <vmodule> [--rounds N] [--no-results]
// (--no-results: the runs are not recorded, to see what the one results file costs.)
#include "program_run.h"
#include "testbed.h"
#include "usb_module_device.h"
#include "vmodule_runner.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace emulated;

constexpr int kFixtures = 8;
constexpr double kTargetRatio = 1.3;
constexpr int kDefaultRounds = 5;
constexpr int kFirstFixtureDevnum = 3; // 1: the root hub, 2: the hub on its port 1
constexpr auto kEnumerationLimit = std::chrono::seconds(10);

UsbModuleLayout Device(const std::string &ports, int devnum, uint16_t vendor, uint16_t product) {
    UsbModuleLayout layout;
    layout.vendor = vendor;
    layout.product = product;
    layout.ports = ports;
    layout.devnum = devnum;
    return layout;
}

UsbModuleLayout Hub(const std::string &ports, int devnum, uint16_t vendor, uint16_t product) {
    UsbModuleLayout layout = Device(ports, devnum, vendor, product);
    layout.deviceClass = 9;
    layout.endpoints = {{0x81, 3}};
    return layout;
}

// libusb learns of the added devices on its own event thread.
bool ModulesFound(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + kEnumerationLimit;
    int count = -1;
    while ((PSGetUSBDevNum(&count), count) != expected &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return count == expected;
}

// umockdev's preload stands in for the kernel's uevent socket with a Unix socket in the
// testbed, named after the socket's descriptor number, and processes that start at the same
// moment race for the same name: libusb_init then fails in one of them ("failed to enable the
// udev monitor") and that process sees no module at all. Such a round measures nothing and is
// run again; anything else ends the benchmark.
constexpr const char *kEmulationRace = "(modules at: none)";
constexpr int kMaxDiscardedRounds = 100;

enum class Outcome { Passed, Race, Failed };

// One station test of the given hub ports ("1-1.N") in this process's testbed.
Outcome RunStation(const std::string &cli, const std::vector<std::string> &ports) {
    // --json: each fixture's line carries its steps' details.
    std::vector<std::string> argv = {cli, "--json", "test", "--timeout", "5"};
    for (const std::string &port : ports) {
        argv.push_back("--usb-port");
        argv.push_back(port);
    }
    const ProgramResult run = RunProgram(argv);
    if (run.exitCode == 0)
        return Outcome::Passed;
    if (run.output.find(kEmulationRace) != std::string::npos)
        return Outcome::Race;
    std::fprintf(stderr, "the station test failed (exit %d):\n%s\n", run.exitCode,
                 run.output.c_str());
    return Outcome::Failed;
}

// The best wall-clock time of a configuration, over rounds run one at a time.
struct Timing {
    double best = -1; // seconds
    int discarded = 0;
    bool failed = false;

    // Runs `round` (the seconds it took, or its outcome) until it measures or fails.
    template <typename Round> void Measure(Round round) {
        while (!failed) {
            double seconds = 0;
            const Outcome outcome = round(seconds);
            if (outcome == Outcome::Race && discarded < kMaxDiscardedRounds) {
                ++discarded;
                continue;
            }
            if (outcome != Outcome::Passed) {
                if (outcome == Outcome::Race)
                    std::fprintf(stderr, "%d rounds in a row lost to the emulation's race\n",
                                 discarded);
                failed = true;
                return;
            }
            best = best < 0 ? seconds : std::min(best, seconds);
            return;
        }
    }
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A root hub, a hub on its port 1 and modules on the given ports of that hub, each forwarding
// to a virtual module process of its own (module n is told "place n").
class EmulatedBus {
  public:
    EmulatedBus(Testbed &testbed, const std::vector<int> &hubPorts) {
        hubs_.push_back(std::make_unique<UsbModuleDevice>(testbed, Hub("", 1, 0x1D6B, 0x0002), ""));
        hubs_.push_back(
            std::make_unique<UsbModuleDevice>(testbed, Hub("1", 2, 0x05E3, 0x0608), ""));
        for (const int hubPort : hubPorts) {
            modules_.push_back(std::make_unique<VModuleRunner>());
            modules_.back()->controlOk("place " + std::to_string(hubPort));
            const std::string port = "1." + std::to_string(hubPort);
            fixtures_.push_back(std::make_unique<UsbModuleDevice>(
                testbed, Device(port, kFirstFixtureDevnum + hubPort - 1, 0x0483, 0x5720),
                modules_.back()->usbSocket()));
            if (!fixtures_.back()->added() && error_.empty())
                error_ = "fixture " + port + ": " + fixtures_.back()->addError();
            ports_.push_back("1-" + port);
        }
        if (error_.empty() && !ModulesFound(static_cast<int>(hubPorts.size())))
            error_ = "the library does not see " + std::to_string(hubPorts.size()) + " modules";
    }
    ~EmulatedBus() {
        // Children before their hub, the hub before the root hub.
        while (!fixtures_.empty())
            fixtures_.pop_back();
        while (!hubs_.empty())
            hubs_.pop_back();
    }
    const std::string &error() const { return error_; }
    const std::vector<std::string> &ports() const { return ports_; }

  private:
    std::vector<std::unique_ptr<UsbModuleDevice>> hubs_, fixtures_;
    std::vector<std::unique_ptr<VModuleRunner>> modules_;
    std::vector<std::string> ports_;
    std::string error_;
};

// One line from a pipe, without its '\n'; false at its end.
bool ReadLine(int fd, std::string &line) {
    line.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

void WriteLine(int fd, const std::string &line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

// --bus N: one emulated bus with the module on the hub's port N, in this process's own
// testbed. Says "ready", then runs the station test on its fixture for every "go" on standard
// input and answers with the outcome ("passed", "race", "failed"), until standard input ends.
int BusMain(const std::string &cli, int hubPort) {
    Testbed &testbed = Testbed::Process();
    if (!testbed.active()) {
        std::fprintf(stderr, "not on emulated devices: %s\n", testbed.inactiveReason().c_str());
        return 2;
    }
    int status = 0;
    {
        EmulatedBus bus(testbed, {hubPort});
        if (!bus.error().empty()) {
            std::fprintf(stderr, "bus %d: %s\n", hubPort, bus.error().c_str());
            status = 2;
        } else {
            WriteLine(STDOUT_FILENO, "ready");
            std::string line;
            while (ReadLine(STDIN_FILENO, line)) {
                const Outcome outcome = RunStation(cli, bus.ports());
                WriteLine(STDOUT_FILENO, outcome == Outcome::Passed ? "passed"
                                         : outcome == Outcome::Race ? "race"
                                                                    : "failed");
            }
        }
    }
    Testbed::EndProcess();
    return status;
}

// The bus processes of the configuration with one emulated bus per fixture. They start with
// this process's environment less umockdev's variables, so that each makes its own testbed.
class BusProcesses {
  public:
    BusProcesses(const std::string &cli, const std::string &vmodule, int count) {
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return;
        self[n] = '\0';
        std::vector<std::string> environment;
        for (char **e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "UMOCKDEV_", std::strlen("UMOCKDEV_")) != 0)
                environment.push_back(*e);
        std::vector<char *> envp;
        for (std::string &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        for (int hubPort = 1; hubPort <= count; ++hubPort) {
            std::vector<std::string> args = {self, "--bus", std::to_string(hubPort), cli, vmodule};
            std::vector<char *> argv;
            for (std::string &arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            int in[2], out[2];
            if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
                return;
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(in[0], STDIN_FILENO);
                ::dup2(out[1], STDOUT_FILENO);
                ::execve(self, argv.data(), envp.data());
                ::_exit(127);
            }
            ::close(in[0]);
            ::close(out[1]);
            buses_.push_back({pid, in[1], out[0]});
        }
    }
    ~BusProcesses() {
        for (const Bus &bus : buses_)
            ::close(bus.go); // its standard input ends: it takes its bus down and ends
        for (const Bus &bus : buses_) {
            ::close(bus.answer);
            ::waitpid(bus.pid, nullptr, 0);
        }
    }
    // True when every bus process has its module.
    bool Ready() {
        std::string line;
        for (const Bus &bus : buses_)
            if (!ReadLine(bus.answer, line) || line != "ready")
                return false;
        return buses_.size() == static_cast<size_t>(kFixtures);
    }
    // Tells the first `count` buses to go at once; the time until the last has answered.
    Outcome Round(size_t count, double &seconds) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < count; ++i)
            WriteLine(buses_[i].go, "go");
        Outcome outcome = Outcome::Passed;
        std::string line;
        for (size_t i = 0; i < count; ++i) {
            if (!ReadLine(buses_[i].answer, line) || line == "failed")
                outcome = Outcome::Failed;
            else if (line == "race" && outcome == Outcome::Passed)
                outcome = Outcome::Race;
        }
        seconds = SecondsSince(start);
        return outcome;
    }

  private:
    struct Bus {
        pid_t pid;
        int go, answer;
    };
    std::vector<Bus> buses_;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <printbench-cli> <vmodule> [--rounds N] [--no-results]\n",
                     argv[0]);
        return 2;
    }
    const bool busMode = argc >= 5 && std::strcmp(argv[1], "--bus") == 0;
    const std::string cli = busMode ? argv[3] : argv[1];
    const std::string vmodule = busMode ? argv[4] : argv[2];
    VModuleRunner::binary = vmodule;
    int rounds = kDefaultRounds;
    bool recorded = true;
    for (int i = 3; !busMode && i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-results") == 0)
            recorded = false;
    }
    // The variables the library reads exist before umockdev's thread starts (it reads the
    // environment, and adding a name moves the array). The bus processes inherit them, the
    // folder of the baud cache and the results file included.
    ::setenv("VANTOR_USB_IDS", "0483:5720", 1);
    ::setenv("VANTOR_UDISK_VENDORS", "", 1);
    ::unsetenv("VANTOR_VIRTUAL_USB");
    ::unsetenv("PRINTBENCH_PASSWORD");
    if (!busMode) {
        if (recorded)
            ::unsetenv("PRINTBENCH_RESULTS");
        else
            ::setenv("PRINTBENCH_RESULTS", "none", 1); // for the share of the results file
    }
    if (busMode)
        return BusMain(cli, std::atoi(argv[2]));
    char folder[] = "/tmp/emulated-station-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 2;
    ::setenv("XDG_CACHE_HOME", folder, 1);
    ::setenv("XDG_DATA_HOME", (std::string(folder) + "/data").c_str(), 1); // each run recorded
    int status = 0;
    {
        // Started before this process's testbed exists: they make their own.
        BusProcesses buses(cli, vmodule, kFixtures);
        Testbed &testbed = Testbed::Process();
        if (!testbed.active()) {
            std::fprintf(stderr, "not on emulated devices: %s\n", testbed.inactiveReason().c_str());
            return 2;
        }
        std::vector<int> hubPorts;
        for (int i = 1; i <= kFixtures; ++i)
            hubPorts.push_back(i);
        EmulatedBus shared(testbed, hubPorts);
        if (!shared.error().empty()) {
            std::fprintf(stderr, "%s\n", shared.error().c_str());
            return 2;
        }
        if (!buses.Ready()) {
            std::fprintf(stderr, "the bus processes did not all get their module\n");
            return 2;
        }
        const std::vector<std::string> &ports = shared.ports();
        Timing sharedOne, sharedEight, ownOne, ownEight;
        auto station = [&](const std::vector<std::string> &which) {
            return [&cli, which](double &seconds) {
                const auto start = std::chrono::steady_clock::now();
                const Outcome outcome = RunStation(cli, which);
                seconds = SecondsSince(start);
                return outcome;
            };
        };
        auto onBuses = [&](size_t count) {
            return [&buses, count](double &seconds) { return buses.Round(count, seconds); };
        };
        // The configurations take turns, so that the load of the machine meets them alike.
        for (int i = 0; i < rounds; ++i) {
            sharedOne.Measure(station({ports.front()}));
            sharedEight.Measure(station(ports));
            ownOne.Measure(onBuses(1));
            ownEight.Measure(onBuses(kFixtures));
        }
        if (sharedOne.failed || sharedEight.failed || ownOne.failed || ownEight.failed) {
            status = 2;
        } else {
            const double ratio = sharedEight.best / sharedOne.best;
            const double ownRatio = ownEight.best / ownOne.best;
            double load = 0;
            ::getloadavg(&load, 1);
            std::printf("station test, emulated USB fixtures behind a hub, best of %d rounds%s\n",
                        rounds, recorded ? "" : ", runs not recorded");
            std::printf("                                 1 fixture   %d fixtures\n", kFixtures);
            std::printf("  one emulated bus for all      %7.3f s   %7.3f s   %.2f x the time "
                        "of one (target at most %.1f x)\n",
                        sharedOne.best, sharedEight.best, ratio, kTargetRatio);
            std::printf("  one emulated bus per fixture  %7.3f s   %7.3f s   %.2f x the time "
                        "of one\n",
                        ownOne.best, ownEight.best, ownRatio);
            std::printf("  load average %.2f, %u processors\n", load,
                        std::thread::hardware_concurrency());
            const int discarded =
                sharedOne.discarded + sharedEight.discarded + ownOne.discarded + ownEight.discarded;
            if (discarded > 0)
                std::printf("  %d rounds run again (%d of them on buses of their own): a "
                            "fixture's libusb could not start its udev monitor under the "
                            "emulation\n",
                            discarded, ownOne.discarded + ownEight.discarded);
            status = ratio <= kTargetRatio ? 0 : 1;
        }
    }
    Testbed::EndProcess();
    std::filesystem::remove_all(folder);
    return status;
}
