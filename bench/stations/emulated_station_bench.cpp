// The station test of 8 fixtures in parallel against the time of one, on emulated USB modules:
// a root hub, a hub on its port 1 and a module on each of the hub's ports 1 to 8, each an
// emulated usbfs device (umockdev) that forwards to a virtual module process of its own. So the
// tests run through the library's real libusb channel, as on a line. printbench-cli runs the
// fixtures given by --usb-port in parallel; the single fixture is measured on its own. Prints
// the best of a few rounds of each and their ratio; the target is at most 1.3 x the time of one
// (exit status 1 when missed).
//
// usage (with umockdev's preload, see the CMake target emulated_station_bench):
//   emulated_station_bench <printbench-cli> <vmodule> [--rounds N]
#include "program_run.h"
#include "testbed.h"
#include "usb_module_device.h"
#include "vmodule_runner.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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
// testbed, and processes that start at the same moment can race for it: libusb_init then fails
// in one of them ("failed to enable the udev monitor") and that process sees no module at all.
// Such a round measures nothing and is run again; anything else ends the benchmark.
constexpr const char *kEmulationRace = "(modules at: none)";
constexpr int kMaxDiscardedRounds = 50;

struct Timing {
    double best = -1; // seconds; < 0 when a round failed otherwise
    int discarded = 0;
};

// The best wall-clock time of `rounds` station tests on the given ports.
Timing Best(const std::string &cli, const std::vector<std::string> &ports, int rounds) {
    Timing timing;
    for (int i = 0; i < rounds;) {
        // --json: each fixture's line carries its steps' details.
        std::vector<std::string> argv = {cli, "--json", "test", "--timeout", "5"};
        for (const std::string &port : ports) {
            argv.push_back("--usb-port");
            argv.push_back(port);
        }
        const auto start = std::chrono::steady_clock::now();
        const ProgramResult run = RunProgram(argv);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run.exitCode != 0 && run.output.find(kEmulationRace) != std::string::npos &&
            timing.discarded < kMaxDiscardedRounds) {
            ++timing.discarded;
            continue;
        }
        if (run.exitCode != 0) {
            std::fprintf(stderr, "the station test failed (exit %d):\n%s\n", run.exitCode,
                         run.output.c_str());
            timing.best = -1;
            return timing;
        }
        timing.best = timing.best < 0 ? seconds : std::min(timing.best, seconds);
        ++i;
    }
    return timing;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <printbench-cli> <vmodule> [--rounds N]\n", argv[0]);
        return 2;
    }
    const std::string cli = argv[1];
    VModuleRunner::binary = argv[2];
    const int rounds =
        argc >= 5 && std::strcmp(argv[3], "--rounds") == 0 ? std::atoi(argv[4]) : kDefaultRounds;
    // The variables the library reads exist before umockdev's thread starts (it reads the
    // environment, and adding a name moves the array).
    ::setenv("VANTOR_USB_IDS", "0483:5720", 1);
    ::setenv("VANTOR_UDISK_VENDORS", "", 1);
    ::unsetenv("VANTOR_VIRTUAL_USB");
    ::unsetenv("PRINTBENCH_PASSWORD");
    ::unsetenv("PRINTBENCH_RESULTS");
    char folder[] = "/tmp/emulated-station-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 2;
    ::setenv("XDG_CACHE_HOME", folder, 1);
    ::setenv("XDG_DATA_HOME", (std::string(folder) + "/data").c_str(), 1); // each run recorded
    Testbed &testbed = Testbed::Process();
    if (!testbed.active()) {
        std::fprintf(stderr, "not on emulated devices: %s\n", testbed.inactiveReason().c_str());
        return 2;
    }
    int status = 0;
    {
        std::vector<std::unique_ptr<UsbModuleDevice>> hubs, fixtures;
        std::vector<std::unique_ptr<VModuleRunner>> modules;
        std::vector<std::string> ports;
        hubs.push_back(std::make_unique<UsbModuleDevice>(testbed, Hub("", 1, 0x1D6B, 0x0002), ""));
        hubs.push_back(std::make_unique<UsbModuleDevice>(testbed, Hub("1", 2, 0x05E3, 0x0608), ""));
        for (int i = 0; i < kFixtures; ++i) {
            modules.push_back(std::make_unique<VModuleRunner>());
            modules.back()->controlOk("place " + std::to_string(i + 1));
            const std::string port = "1." + std::to_string(i + 1);
            fixtures.push_back(std::make_unique<UsbModuleDevice>(
                testbed, Device(port, kFirstFixtureDevnum + i, 0x0483, 0x5720),
                modules.back()->usbSocket()));
            if (!fixtures.back()->added()) {
                std::fprintf(stderr, "fixture %s: %s\n", port.c_str(),
                             fixtures.back()->addError().c_str());
                return 2;
            }
            ports.push_back("1-" + port);
        }
        if (!ModulesFound(kFixtures)) {
            std::fprintf(stderr, "the library does not see %d modules\n", kFixtures);
            return 2;
        }
        const Timing one = Best(cli, {ports.front()}, rounds);
        const Timing eight = one.best < 0 ? Timing{} : Best(cli, ports, rounds);
        if (one.best < 0 || eight.best < 0) {
            status = 2;
        } else {
            const double ratio = eight.best / one.best;
            double load = 0;
            ::getloadavg(&load, 1);
            std::printf("station test, emulated USB fixtures behind a hub, best of %d rounds\n",
                        rounds);
            std::printf("  1 fixture    %7.3f s\n", one.best);
            std::printf(
                "  %d fixtures   %7.3f s   %.2f x the time of one (target at most %.1f x)\n",
                kFixtures, eight.best, ratio, kTargetRatio);
            std::printf("  load average %.2f, %u processors\n", load,
                        std::thread::hardware_concurrency());
            if (one.discarded + eight.discarded > 0)
                std::printf("  %d rounds run again: a fixture's libusb could not start its udev "
                            "monitor under the emulation\n",
                            one.discarded + eight.discarded);
            status = ratio <= kTargetRatio ? 0 : 1;
        }
        // Children before their hub, the hub before the root hub.
        while (!fixtures.empty())
            fixtures.pop_back();
        while (!hubs.empty())
            hubs.pop_back();
    }
    Testbed::EndProcess();
    std::filesystem::remove_all(folder);
    return status;
}
