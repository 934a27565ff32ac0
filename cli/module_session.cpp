#include "module_session.h"

#include "language.h"

#include "baud_cache.h"
#include "exit_codes.h"
#include "module/open_failure.h"
#include "numbers.h"
#include "option_values.h"
#include "stop_request.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

namespace cli {

namespace {

constexpr const char *kDefaultPassword = "5A3C9E71";

// The open that failed on this thread just now, with the cause the library kept for it.
benchcore::OpenFailure LastOpenFailure(int deviceType, const std::string &port) {
    return {static_cast<benchcore::OpenLink>(deviceType), port, PSGetLastSystemError(),
            PSGetLastErrorText()};
}

// The open that failed in the opening rule, with the cause kept right after it.
benchcore::OpenFailure OpenFailureOf(const benchcore::OpeningResult &result, int deviceType,
                                     const std::string &port) {
    return {static_cast<benchcore::OpenLink>(deviceType), port, result.systemError,
            result.errorText};
}

// "cannot open NAME: why, and what to do", failing the report with the exit status of the
// cause: busy for a port or module another program holds, no module otherwise.
void FailOpen(Report &report, const std::string &name, const benchcore::OpenFailure &failure) {
    const bool busy =
        benchcore::CauseOfSystemError(failure.systemError) == benchcore::OpenCause::Busy;
    report.Fail(busy ? kExitBusy : kExitNoModule,
                Pick("无法打开 ", "cannot open ") + name + Pick("：", ": ") +
                    benchcore::OpenFailureText(failure, ChineseLocale()));
}

// Tells whether the command defines an option of this name itself; ReadModuleChoice then keeps its
// hands off it.
bool OwnOption(const CommandDefinition &command, std::string_view name) {
    for (const OptionDefinition &option : command.options)
        if (option.name == name)
            return true;
    return false;
}

} // namespace

std::string PortPathOf(DeviceHandle handle, int deviceType, int index) {
    char path[PATH_MAX];
    if (PSGetPortPath(handle, deviceType, index, path, sizeof path) != 0)
        return {};
    return path;
}

void FailWithResult(Report &report, int code, const std::string &what) {
    report.FailWithCode(code, what + ": " + PSErr2Str(code));
}

bool ReadModuleChoice(const ParsedArgs &args, const CommandDefinition &command,
                      ModuleChoice &choice, Report &report) {
    int kinds = args.Has("--usb") + args.Has("--udisk") + args.Has("--com") + args.Has("--port") +
                args.Has("--usb-port") + args.Has("--udisk-port");
    if (kinds > 1) {
        report.Fail(kExitUsage,
                    "give only one of --usb, --udisk, --usb-port, --udisk-port, --com and --port");
        return false;
    }
    if (const auto it = args.repeated.find("--usb-port");
        it != args.repeated.end() && it->second.size() > 1 && command.name != "test") {
        report.Fail(kExitUsage, "--usb-port is given once, except to test several fixtures");
        return false;
    }
    for (const char *option : {"--usb-port", "--udisk-port"}) {
        if (const std::string *port = args.Value(option)) {
            if (port->empty()) {
                report.Fail(kExitUsage, std::string(option) + " needs a port path such as 1-1.4");
                return false;
            }
            choice.kind = std::string_view(option) == "--usb-port" ? ModuleChoice::Kind::Usb
                                                                   : ModuleChoice::Kind::UDisk;
            choice.usbPort = *port;
        }
    }
    long long value = 0;
    if (args.Has("--usb") || args.Has("--udisk")) {
        bool usb = args.Has("--usb");
        if (!IntegerOption(args, usb ? "--usb" : "--udisk", 0, 63, value, false, report))
            return false;
        choice.kind = usb ? ModuleChoice::Kind::Usb : ModuleChoice::Kind::UDisk;
        choice.index = static_cast<int>(value);
    }
    if (args.Has("--com")) {
        if (!IntegerOption(args, "--com", 1, 16, value, false, report))
            return false;
        choice.kind = ModuleChoice::Kind::Serial;
        choice.com = static_cast<int>(value);
    }
    if (const std::string *port = args.Value("--port")) {
        if (port->empty()) {
            report.Fail(kExitUsage, "--port needs the path of a serial device");
            return false;
        }
        choice.kind = ModuleChoice::Kind::Serial;
        choice.port = *port;
        choice.com = kPortByPathCom;
    }
    if (!OwnOption(command, "--baud") && args.Has("--baud")) {
        if (choice.kind != ModuleChoice::Kind::Serial) {
            report.Fail(kExitUsage, "--baud applies to a serial module (--com N or --port PATH)");
            return false;
        }
        if (!ParseBaudRate(*args.Value("--baud"), choice.baudMultiple)) {
            report.Fail(kExitUsage, "--baud needs 9600, 19200, 38400, 57600 or 115200, not '" +
                                        *args.Value("--baud") + "'");
            return false;
        }
    }
    if (!OwnOption(command, "--packet-size")) {
        value = choice.packetSizeCode;
        if (!IntegerOption(args, "--packet-size", 0, 3, value, false, report))
            return false;
        choice.packetSizeCode = static_cast<int>(value);
    }
    if (const std::string *address = args.Value("--address")) {
        if (!ParseHex8(*address, choice.address)) {
            report.Fail(kExitUsage, "--address needs 8 hexadecimal digits, not '" + *address + "'");
            return false;
        }
    }
    // The password comes from the option, else the environment, else the setting's default.
    const std::string *given = args.Value("--password");
    const char *fromEnvironment = std::getenv("PRINTBENCH_PASSWORD");
    std::string source = "--password";
    std::string text = kDefaultPassword;
    if (given != nullptr) {
        text = *given;
    } else if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        text = fromEnvironment;
        source = "PRINTBENCH_PASSWORD";
    }
    uint32_t password = 0;
    if (!ParseHex8(text, password)) {
        report.Fail(kExitUsage, source + " needs 8 hexadecimal digits");
        return false;
    }
    for (int i = 0; i < 4; ++i)
        choice.password[i] = static_cast<uint8_t>(password >> (8 * i));
    return true;
}

bool ModuleSession::Open(const ModuleChoice &choice, Report &report) {
    Close();
    address_ = choice.address;
    password_ = choice.password;
    retried_.clear();
    infoRead_ = false;
    switch (choice.kind) {
    case ModuleChoice::Kind::Usb: return OpenSocketKind(choice, PS_DEVICE_USB, report);
    case ModuleChoice::Kind::UDisk: return OpenSocketKind(choice, PS_DEVICE_UDISK, report);
    case ModuleChoice::Kind::Serial: return OpenSerial(choice, report);
    case ModuleChoice::Kind::Any: break;
    }
    const benchcore::KindFound found = benchcore::FindModuleKind(PS_DEVICE_USB, {});
    if (found.deviceType != PS_DEVICE_SERIAL)
        return OpenSocketKind(choice, found.deviceType, report);
    report.Fail(kExitNoModule, "no USB or UDisk module found; give --com N for a serial module");
    return false;
}

// The module at the asked port: the index the library counts it at now. An empty fixture is no
// module, so it moves no other fixture's.
bool ModuleSession::FindPort(const ModuleChoice &choice, int deviceType, int &index,
                             Report &report) {
    const bool usb = deviceType == PS_DEVICE_USB;
    int count = 0;
    if ((usb ? PSGetUSBDevNum(&count) : PSGetUDiskNum(&count)) != 0)
        count = 0;
    std::string present;
    for (int i = 0; i < count; ++i) {
        const std::string port = PortPathOf(nullptr, deviceType, i);
        if (port == choice.usbPort) {
            index = i;
            return true;
        }
        present += (present.empty() ? "" : ", ") + (port.empty() ? "?" : port);
    }
    report.Fail(kExitNoModule, std::string("no ") + (usb ? "USB" : "UDisk") + " module at port " +
                                   choice.usbPort +
                                   " (modules at: " + (present.empty() ? "none" : present) + ")");
    return false;
}

// The opening rule as the CLI follows it: the credentials of the choice (and the ones a cut
// provisioning run may have left), a malformed answer tried once more, a stop asked for by
// Ctrl+C between attempts, and the retry noted for the report.
benchcore::OpeningRequest ModuleSession::RequestFor(const ModuleChoice &choice, int deviceType) {
    benchcore::OpeningRequest request;
    request.deviceType = deviceType;
    request.packetSizeCode = choice.packetSizeCode;
    request.addresses = {choice.address};
    if (choice.otherAddress && *choice.otherAddress != choice.address)
        request.addresses.push_back(*choice.otherAddress);
    request.passwords = {choice.password};
    if (choice.otherPassword && *choice.otherPassword != choice.password)
        request.passwords.push_back(*choice.otherPassword);
    request.retryMalformed = true;
    request.stopAtOpenFailure = true;
    request.stopAtAnswer = true;
    return request;
}

benchcore::OpeningControl ModuleSession::ControlFor(const ModuleChoice &choice) {
    benchcore::OpeningControl control;
    const bool evenWhenStopped = choice.evenWhenStopped;
    control.cancelled = [evenWhenStopped] { return StopRequested() && !evenWhenStopped; };
    control.progress = [this](const benchcore::OpeningStep &step) {
        if (step.kind != benchcore::OpeningStep::Kind::RetryRate)
            return;
        if (step.deviceType != PS_DEVICE_SERIAL) {
            retried_ =
                Pick("密码检查的应答格式错误（", "a malformed answer to the password check (") +
                std::string(PSErr2Str(step.code)) + Pick("）", ")");
            return;
        }
        const std::string baud = std::to_string(benchcore::kBaudUnit * step.baudMultiple);
        retried_ = ChineseLocale()
                       ? "在 " + baud + " 波特时应答格式错误（" + PSErr2Str(step.code) + "）"
                       : "a malformed answer at " + baud + " baud (" + PSErr2Str(step.code) + ")";
    };
    return control;
}

bool ModuleSession::OpenSocketKind(const ModuleChoice &choice, int deviceType, Report &report) {
    bool usb = deviceType == PS_DEVICE_USB;
    int index = choice.kind == ModuleChoice::Kind::Any ? 0 : choice.index;
    if (!choice.usbPort.empty() && !FindPort(choice, deviceType, index, report))
        return false;
    std::string name = choice.usbPort.empty()
                           ? benchcore::ModuleName(deviceType, index)
                           : (usb ? "USB port " : "UDisk port ") + choice.usbPort;
    int count = 0;
    int r = usb ? PSGetUSBDevNum(&count) : PSGetUDiskNum(&count);
    if (r != 0 || index >= count) {
        // A UDisk node this user may not open is not counted: the open names it.
        DeviceHandle none = nullptr;
        std::string why;
        if (PSOpenDeviceEx(&none, deviceType, 1, 6, choice.packetSizeCode, index) == PS_OK)
            PSCloseDeviceEx(none); // came in since the count: counted next time
        else if (benchcore::CauseOfSystemError(PSGetLastSystemError()) ==
                 benchcore::OpenCause::PermissionDenied)
            why = "; " +
                  benchcore::OpenFailureText(LastOpenFailure(deviceType, name), ChineseLocale());
        report.Fail(kExitNoModule, name + " not found: " + std::to_string(count) + " " +
                                       (usb ? "USB" : "UDisk") + " module(s) present" + why);
        return false;
    }
    benchcore::OpeningRequest request = RequestFor(choice, deviceType);
    // A module plugged in or out between the count and the open moves the indexes: the open
    // link must be the one at the asked port, or another fixture's module is in hand.
    if (!choice.usbPort.empty())
        request.isTheModule = [&](DeviceHandle handle) {
            return PortPathOf(handle, deviceType, 0) == choice.usbPort;
        };
    const benchcore::OpeningControl control = ControlFor(choice);
    request.deviceIndex = index;
    benchcore::OpeningResult result = benchcore::OpenModuleLink(request, control);
    if (result.outcome == benchcore::OpeningOutcome::OtherModule) {
        // Once more at the index the port has now; a second move gives up.
        if (FindPort(choice, deviceType, index, report)) {
            request.deviceIndex = index;
            result = benchcore::OpenModuleLink(request, control);
        }
        if (result.outcome == benchcore::OpeningOutcome::OtherModule) {
            if (!report.failed())
                report.Fail(kExitNoModule,
                            "the modules changed while " + name + " was opened; nothing was sent");
            return false;
        }
    }
    deviceType_ = deviceType;
    r = result.code;
    switch (result.outcome) {
    case benchcore::OpeningOutcome::Opened:
        TakeOpenedLink(result);
        name_ = name;
        Describe(report);
        return true;
    case benchcore::OpeningOutcome::OpenFailed:
        FailOpen(report, name, OpenFailureOf(result, deviceType, name));
        return false;
    case benchcore::OpeningOutcome::Cancelled:
        report.Fail(kExitInterrupted, "stopped while opening " + name);
        return false;
    default: break;
    }
    if (r == -3 || r == 1) {
        FailWithResult(report, r,
                       name + " answers, but its answers to the password check came "
                              "malformed twice");
        return false;
    }
    if (r < 0) {
        // The link opened but no answer came at all: on these links that is a module
        // another program holds (a real one or a virtual one serves one host at a time).
        report.FailWithCode(r,
                            name +
                                " is busy: it does not answer, another program may have it "
                                "open (" +
                                PSErr2Str(r) + ")",
                            kExitBusy);
        return false;
    }
    FailWithResult(report, r, "password check on " + name + " failed");
    return false;
}

bool ModuleSession::OpenSerial(const ModuleChoice &choice, Report &report) {
    if (!choice.port.empty()) {
        setenv(("VANTOR_COM" + std::to_string(kPortByPathCom)).c_str(), choice.port.c_str(), 1);
        name_ = choice.port;
    } else {
        name_ = benchcore::ModuleName(PS_DEVICE_SERIAL, choice.com);
    }
    port_ = benchcore::SerialPortPath(choice.com);
    benchcore::OpeningRequest request = RequestFor(choice, PS_DEVICE_SERIAL);
    request.com = choice.com;
    const bool detect = choice.baudMultiple == 0;
    const int cached = detect ? CachedBaudMultiple(port_) : 0;
    if (detect) {
        request.baudMultiples = benchcore::SerialTrialRates(cached);
    } else {
        request.baudMultiples = {choice.baudMultiple};
        if (choice.otherBaudMultiple != 0 && choice.otherBaudMultiple != choice.baudMultiple)
            request.baudMultiples.push_back(choice.otherBaudMultiple);
    }
    deviceType_ = PS_DEVICE_SERIAL;
    const benchcore::OpeningResult result = benchcore::OpenModuleLink(request, ControlFor(choice));
    const int r = result.code;
    const std::string at =
        " at " + std::to_string(benchcore::kBaudUnit * result.baudMultiple) + " baud";
    switch (result.outcome) {
    case benchcore::OpeningOutcome::Opened:
        TakeOpenedLink(result);
        baudMultiple_ = result.baudMultiple;
        if (detect && result.baudMultiple != cached)
            RememberBaudMultiple(port_, result.baudMultiple);
        Describe(report);
        return true;
    case benchcore::OpeningOutcome::OpenFailed:
        FailOpen(report, name_, OpenFailureOf(result, PS_DEVICE_SERIAL, port_));
        return false;
    case benchcore::OpeningOutcome::Malformed:
        FailWithResult(report, r,
                       "a module answers on " + name_ + at +
                           ", but its answers to the password check came malformed twice");
        return false;
    case benchcore::OpeningOutcome::Refused:
        // A module answered at this rate: its refusal (a wrong password) is the answer.
        FailWithResult(report, r, "password check on " + name_ + at + " failed");
        return false;
    case benchcore::OpeningOutcome::Cancelled:
        report.Fail(kExitInterrupted, "stopped while looking for the module on " + name_);
        return false;
    case benchcore::OpeningOutcome::OtherModule:
    case benchcore::OpeningOutcome::NoAnswer: break;
    }
    std::string tried;
    for (int multiple : result.silentRates)
        tried += (tried.empty() ? "" : ", ") + std::to_string(benchcore::kBaudUnit * multiple);
    report.FailWithCode(r,
                        "no module answered on " + name_ + " (" + port_ + ") at " + tried +
                            " baud: " + PSErr2Str(r),
                        kExitNoModule);
    return false;
}

// Needs the members that a successful open sets. The rate is rebuilt from the multiple: 12 gives
// 115200.
void ModuleSession::Describe(Report &report) const {
    report.Field("device", name_);
    report.Field("link", deviceType_ == PS_DEVICE_SERIAL ? "serial"
                         : deviceType_ == PS_DEVICE_USB  ? "usb"
                                                         : "udisk");
    if (deviceType_ == PS_DEVICE_SERIAL)
        report.Field("baud", static_cast<long long>(9600 * baudMultiple_));
}

void ModuleSession::TakeOpenedLink(const benchcore::OpeningResult &result) {
    handle_ = result.handle;
    stopCancels_.emplace(handle_); // from now on Ctrl+C also ends a transfer on it
    address_ = result.address;
    password_ = result.password;
}

void ModuleSession::Close() {
    stopCancels_.reset(); // before the handle goes
    if (handle_ != nullptr)
        PSCloseDeviceEx(handle_);
    handle_ = nullptr;
}

bool ModuleSession::ReadInfo(benchcore::ModuleInfo &info, Report &report) {
    // A page already held costs neither the pause nor another read.
    if (infoRead_) {
        info = info_;
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::array<uint8_t, 512> page{};
    int r = PSReadInfPage(handle_, address_, page.data());
    if (r != 0) {
        FailWithResult(report, r, "reading the information page failed");
        return false;
    }
    info = benchcore::ParseInfoPage(page);
    info_ = info;
    // Set only after a good read, so after a failure the next call asks the module again.
    infoRead_ = true;
    return true;
}

bool ModuleSession::CheckPage(int page, const std::string &what, Report &report) {
    benchcore::ModuleInfo info;
    if (!ReadInfo(info, report))
        return false;
    // Pages count from 0: a capacity of 300 admits 299 and refuses 300. Only the upper end is
    // tested, so page must not be negative.
    if (page < info.capacity)
        return true;
    report.Fail(kExitRefused, what + " " + std::to_string(page) + " is outside the library of " +
                                  name_ + " (pages 0 to " + std::to_string(info.capacity - 1) +
                                  "); nothing was done");
    return false;
}

} // namespace cli
