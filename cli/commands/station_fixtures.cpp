// test on several fixtures at once (--usb-port given more than once) and test --watch: every
// fixture's test runs in a process of its own, in parallel, and prints one result line when it
// ends. --watch waits for the next module on each fixture: a USB fixture's port that gets a
// module (or a virtual module's socket that starts to accept), a serial port that starts to
// answer; it tests it once, and waits for it to go before it waits for the next one.
#include "commands.h"

#include "exit_codes.h"
#include "fixture_runs.h"
#include "language.h"
#include "station_steps.h"
#include "stop_request.h"
#include "usb_hotplug.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kUsbPollMs = 250;     // how often the USB ports are looked at
constexpr int kSerialPollMs = 1000; // a serial port is probed with a password check
constexpr size_t kUnixPathBytes = sizeof(sockaddr_un{}.sun_path);

// A virtual module's port is its socket: it is there while something accepts on it.
bool SocketAccepts(const std::string &path) {
    if (path.empty() || path.size() >= kUnixPathBytes)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool accepted =
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// The ports that have a USB module now.
std::set<std::string> UsbPortsPresent() {
    std::set<std::string> ports;
    int count = 0;
    if (PSGetUSBDevNum(&count) != 0)
        return ports;
    for (int i = 0; i < count; ++i) {
        const std::string port = PortPathOf(nullptr, PS_DEVICE_USB, i);
        if (!port.empty() && (port.front() != '/' || SocketAccepts(port)))
            ports.insert(port);
    }
    return ports;
}

// A serial fixture answers: its module opens and takes the password.
bool SerialAnswers(const ModuleChoice &choice) {
    ModuleSession probe;
    Report report("test");
    return probe.Open(choice, report);
}

// "1-1.3  PASS  SN-0042  all 8 steps", from a fixture's JSON object.
std::string ResultLine(const FixtureResult &result) {
    const nlohmann::json reply = nlohmann::json::parse(result.json, nullptr, false);
    std::string verdict = "ERROR", id = "-", summary;
    if (reply.is_object()) {
        verdict = reply.value("verdict", reply.value("ok", false) ? "PASS" : "FAIL");
        id = reply.value("module_id", std::string("-"));
        std::string failed;
        size_t steps = 0;
        if (reply.contains("steps") && reply["steps"].is_array()) {
            for (const auto &step : reply["steps"]) {
                ++steps;
                const std::string outcome = step.value("result", "");
                if (outcome == "FAIL" || outcome == "UNKNOWN")
                    failed += (failed.empty() ? "" : Pick("、", ", ")) +
                              StepTitle(step.value("step", "")) + " " + ResultWord(outcome);
            }
        }
        summary = !failed.empty() ? failed
                  : reply.contains("error")
                      ? reply.value("error", "")
                      : Pick("全部 ", "all ") + std::to_string(steps) + Pick(" 步", " steps");
    } else {
        summary = Pick("没有结果（退出状态 ", "no result (exit status ") +
                  std::to_string(result.exitStatus) + Pick("）", ")");
    }
    return result.fixture + "  " + ResultWord(verdict) + "  " + id + "  " + summary;
}

// The fixture's object with its name first: {"fixture":"1-1.3",...}.
std::string JsonLine(const FixtureResult &result) {
    nlohmann::ordered_json reply = nlohmann::ordered_json::parse(result.json, nullptr, false);
    if (!reply.is_object())
        reply = {{"ok", false}, {"exit", result.exitStatus}, {"error", "no result"}};
    nlohmann::ordered_json line = {{"fixture", result.fixture}};
    line.update(reply);
    return line.dump();
}

class FixtureStation {
  public:
    explicit FixtureStation(CommandContext &ctx) : ctx_(ctx), json_(ctx.args.Has("--json")) {}

    void Print(const FixtureResult &result) {
        statuses_.push_back(result.exitStatus);
        ++tested_;
        const std::string line = json_ ? JsonLine(result) : ResultLine(result);
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    bool Start(const std::string &fixture, const std::string &usbPort) {
        if (runs_.Start(fixture, FixtureArguments(ctx_.args.given, usbPort)))
            return true;
        ctx_.report.Fail(kExitOtherCode, "cannot start the test of " + fixture);
        return false;
    }
    // Waits up to timeoutMs (-1: until something happens) for a test to end, a stop, or one of
    // `others` to be ready; prints what ended. On a stop asks the running tests to stop too.
    std::vector<std::string> Step(int timeoutMs, std::vector<pollfd> others = {}) {
        if (StopRequested() && !forwarded_) {
            forwarded_ = true;
            StopRunning();
        }
        if (StopNoticeFd() >= 0 && !StopRequested())
            others.push_back({StopNoticeFd(), POLLIN, 0});
        else if (timeoutMs < 0)
            timeoutMs = kUsbPollMs; // nothing would end the wait
        std::vector<std::string> ended;
        for (const FixtureResult &result : runs_.Collect(timeoutMs, &others)) {
            ended.push_back(result.fixture);
            Print(result);
        }
        return ended;
    }
    void Finish() {
        while (runs_.running() > 0)
            Step(kUsbPollMs);
        ctx_.report.Field("fixtures_tested", static_cast<long long>(tested_));
        const int status = StopRequested() ? kExitInterrupted : CombinedExitStatus(statuses_);
        if (status != 0)
            ctx_.report.Fail(status, StopRequested() ? Pick("已停止", "stopped")
                                                     : Pick("至少一个工位未通过",
                                                            "at least one fixture did not pass"));
    }
    FixtureRuns &runs() { return runs_; }

  private:
    void StopRunning();

    CommandContext &ctx_;
    bool json_;
    FixtureRuns runs_;
    std::vector<int> statuses_;
    size_t tested_ = 0;
    bool forwarded_ = false;
};

void FixtureStation::StopRunning() {
    // Ctrl+C reaches every process of the terminal's group, a SIGTERM this one only: each
    // fixture's test is asked to stop between two module commands either way.
    runs_.Signal(SIGTERM);
}

// A virtual module's socket comes and goes without a hot-plug event: such ports are looked at.
bool VirtualUsbPorts() {
    const char *sockets = std::getenv("VANTOR_VIRTUAL_USB");
    return sockets != nullptr && *sockets != '\0';
}

std::string EventLine(const UsbHotplugEvent &event) {
    char ids[sizeof "(0000:0000)"];
    std::snprintf(ids, sizeof ids, "(%04x:%04x)", event.vendor, event.product);
    return std::string(Pick("USB 热插拔：", "USB hot-plug: ")) +
           (event.arrived ? Pick("接入 ", "arrived ") : Pick("拔出 ", "left ")) + event.port + " " +
           ids;
}

// "Watching for modules: 1-1.1, 1-1.3 (hot-plug events)" on standard error.
void AnnounceWatch(const std::vector<std::string> &ports, const UsbHotplugWatch &hotplug,
                   bool polled) {
    std::string watched = ports.empty() ? Pick("所有 USB 端口", "every USB port") : "";
    for (const std::string &port : ports)
        watched += (watched.empty() ? "" : ", ") + port;
    const std::string every = std::to_string(kUsbPollMs);
    const bool zh = ChineseLocale();
    const std::string how =
        !hotplug.active()
            ? (zh ? "每 " + every + " 毫秒查看一次：" : "looked at every " + every + " ms: ") +
                  hotplug.reason()
        : polled ? (zh ? "热插拔事件，虚拟模块每 " + every + " 毫秒查看一次"
                       : "hot-plug events; virtual modules looked at every " + every + " ms")
                 : std::string(Pick("热插拔事件", "hot-plug events"));
    std::fprintf(stderr, "%s%s (%s)\n", Pick("等待模块：", "Watching for modules: "),
                 watched.c_str(), how.c_str());
}

// USB: every port asked for, or every port that has a module. The ports are looked at anew when
// libusb reports a device that arrived or left (or a test ended); where libusb has no hot-plug
// events here, and for virtual modules' sockets, four times a second.
void WatchUsbPorts(FixtureStation &station, const std::vector<std::string> &ports) {
    UsbHotplugWatch hotplug; // registered before the first look: no arrival falls between
    const bool polled = !hotplug.active() || VirtualUsbPorts();
    AnnounceWatch(ports, hotplug, polled);
    std::set<std::string> tested;
    bool look = true;
    while (!StopRequested()) {
        if (look) {
            const std::set<std::string> present = UsbPortsPresent();
            for (auto it = tested.begin(); it != tested.end();)
                it = present.count(*it) == 0 && !station.runs().Running(*it) ? tested.erase(it)
                                                                             : std::next(it);
            for (const std::string &port : present) {
                const bool asked =
                    ports.empty() || std::find(ports.begin(), ports.end(), port) != ports.end();
                if (asked && tested.count(port) == 0 && station.Start(port, port))
                    tested.insert(port);
            }
        }
        std::vector<pollfd> fds;
        hotplug.AddPollFds(fds);
        const bool ended = !station.Step(hotplug.TimeoutMs(polled ? kUsbPollMs : -1), fds).empty();
        const std::vector<UsbHotplugEvent> events = hotplug.Handle();
        for (const UsbHotplugEvent &event : events)
            std::fprintf(stderr, "%s\n", EventLine(event).c_str());
        look = polled || ended || !events.empty();
    }
    station.Finish();
}

} // namespace

void RunStationFixtures(CommandContext &ctx) {
    const ParsedArgs &args = ctx.args;
    if (args.Has("--module-id")) {
        ctx.report.Fail(kExitUsage, "--module-id names one module: with several fixtures or "
                                    "--watch keep the id on the module with --id-page");
        return;
    }
    std::vector<std::string> ports;
    if (const auto it = args.repeated.find("--usb-port"); it != args.repeated.end())
        ports = it->second;
    const bool serial = args.Has("--com") || args.Has("--port");
    if (!args.Has("--watch") && ports.size() < 2) {
        ctx.report.Fail(kExitUsage, "several fixtures need --usb-port more than once");
        return;
    }
    if (args.Has("--watch") &&
        (args.Has("--usb") || args.Has("--udisk") || args.Has("--udisk-port"))) {
        ctx.report.Fail(kExitUsage, "--watch takes its fixtures by --usb-port, --port or --com "
                                    "(none: every USB port)");
        return;
    }
    FixtureStation station(ctx);
    if (!args.Has("--watch")) {
        for (const std::string &port : ports)
            if (!station.Start(port, port))
                break;
        station.Finish();
        return;
    }
    if (serial) {
        ModuleChoice choice;
        if (!ReadModuleChoice(args, ctx.definition, choice, ctx.report))
            return;
        const std::string fixture =
            args.Has("--port") ? *args.Value("--port") : "COM" + *args.Value("--com");
        bool tested = false;
        while (!StopRequested()) {
            if (!station.runs().Running(fixture)) {
                const bool answers = SerialAnswers(choice);
                if (answers && !tested)
                    tested = station.Start(fixture, "");
                else if (!answers)
                    tested = false; // gone: the next one that answers is tested
            }
            station.Step(kSerialPollMs);
        }
        station.Finish();
        return;
    }
    WatchUsbPorts(station, ports);
}

} // namespace cli
