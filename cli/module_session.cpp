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
// The order the desktop program tries: its default rate first, then the others.
constexpr int kBaudOrder[] = {6, 12, 4, 2, 1};
// The module's answer to a password check with another password.
constexpr int kPasswordRefused = PS_WRONG_PASSWORD;

// The open that just failed on this thread, with the cause the library kept for it.
benchcore::OpenFailure LastOpenFailure(int deviceType, const std::string &port) {
    return {static_cast<benchcore::OpenLink>(deviceType), port, PSGetLastSystemError(),
            PSGetLastErrorText()};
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
// The library waits this long for the answer to a password check. A failure that comes back
// sooner was caused by bytes that did arrive (a frame with a bad checksum, noise, a wrong
// identifier): a module answered, and the check is worth one more try.
constexpr auto kPasswordAnswerWait = std::chrono::milliseconds(1000);

using Clock = std::chrono::steady_clock;

bool OwnOption(const CommandDefinition &command, std::string_view name) {
    for (const OptionDefinition &option : command.options)
        if (option.name == name)
            return true;
    return false;
}

} // namespace

std::string SerialPortPath(int com) {
    std::string variable = "VANTOR_COM" + std::to_string(com);
    const char *path = std::getenv(variable.c_str());
    if (path != nullptr && *path != '\0')
        return path;
    return "/dev/ttyUSB" + std::to_string(com - 1);
}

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
    int count = 0;
    if (PSGetUSBDevNum(&count) == 0 && count >= 1)
        return OpenSocketKind(choice, PS_DEVICE_USB, report);
    count = 0;
    if (PSGetUDiskNum(&count) == 0 && count >= 1)
        return OpenSocketKind(choice, PS_DEVICE_UDISK, report);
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

bool ModuleSession::OpenSocketKind(const ModuleChoice &choice, int deviceType, Report &report) {
    bool usb = deviceType == PS_DEVICE_USB;
    int index = choice.kind == ModuleChoice::Kind::Any ? 0 : choice.index;
    if (!choice.usbPort.empty() && !FindPort(choice, deviceType, index, report))
        return false;
    std::string name = choice.usbPort.empty()
                           ? (usb ? "USB_No." : "UDisk_No.") + std::to_string(index)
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
    DeviceHandle handle = nullptr;
    // A malformed answer earns the check one more try on a link opened afresh.
    for (int attempt = 0;; ++attempt) {
        r = PSOpenDeviceEx(&handle, deviceType, 1, 6, choice.packetSizeCode, index);
        if (r != PS_OK) {
            FailOpen(report, name, LastOpenFailure(deviceType, name));
            return false;
        }
        // A module plugged in or out between the count and the open moves the indexes: the
        // open link must be the one at the asked port, or another fixture's module is in hand.
        if (!choice.usbPort.empty() && PortPathOf(handle, deviceType, 0) != choice.usbPort) {
            PSCloseDeviceEx(handle);
            if (attempt == 0 && FindPort(choice, deviceType, index, report))
                continue;
            if (!report.failed())
                report.Fail(kExitNoModule,
                            "the modules changed while " + name + " was opened; nothing was sent");
            return false;
        }
        bool malformed = false;
        deviceType_ = deviceType;
        r = CheckCredentials(handle, choice, malformed);
        if (r == 0)
            break;
        PSCloseDeviceEx(handle);
        if (malformed && attempt == 0 && (!StopRequested() || choice.evenWhenStopped)) {
            retried_ =
                Pick("密码检查的应答格式错误（", "a malformed answer to the password check (") +
                std::string(PSErr2Str(r)) + Pick("）", ")");
            continue;
        }
        if (r == PS_ERR_PACKET || r == PS_PACKET_ERROR) {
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
    handle_ = handle;
    stopCancels_.emplace(handle_);
    deviceType_ = deviceType;
    name_ = name;
    Describe(report);
    return true;
}

int ModuleSession::CheckCredentials(DeviceHandle handle, const ModuleChoice &choice,
                                    bool &malformed) {
    std::vector<uint32_t> addresses = {choice.address};
    if (choice.otherAddress && *choice.otherAddress != choice.address)
        addresses.push_back(*choice.otherAddress);
    std::vector<Password> passwords = {choice.password};
    if (choice.otherPassword && *choice.otherPassword != choice.password)
        passwords.push_back(*choice.otherPassword);
    malformed = false;
    int last = -2;
    for (uint32_t address : addresses) {
        for (const Password &password : passwords) {
            if (StopRequested() && !choice.evenWhenStopped)
                return last;
            const auto start = Clock::now();
            const int r = PSVfyPwd(handle, address, password.data());
            if (r == 0) {
                address_ = address;
                password_ = password;
                return 0;
            }
            last = r;
            // A garbled answer, or a module that got a garbled command. On a serial line
            // silence takes the whole wait, so an early failure means bytes came; a virtual or
            // real USB module at another address answers at once with nothing, so there a
            // failure to receive may be either.
            const bool early = Clock::now() - start < kPasswordAnswerWait;
            if (r == PS_ERR_PACKET || r == PS_PACKET_ERROR ||
                (r == PS_ERR_RECEIVE && (early || deviceType_ != PS_DEVICE_SERIAL)))
                malformed = true;
            if (r != kPasswordRefused)
                break; // no good answer at this address: another password will not get one
        }
        if (last > 0 && last != PS_PACKET_ERROR)
            return last; // a module answered at this address: its refusal is the answer
    }
    return last;
}

int ModuleSession::TrySerialRate(const ModuleChoice &choice, int multiple, Report &report,
                                 bool &failed) {
    for (int attempt = 0;; ++attempt) {
        DeviceHandle handle = nullptr;
        int r = PSOpenDeviceEx(&handle, PS_DEVICE_SERIAL, choice.com, multiple,
                               choice.packetSizeCode, 0);
        if (r != PS_OK) {
            FailOpen(report, name_, LastOpenFailure(PS_DEVICE_SERIAL, port_));
            failed = true;
            return r;
        }
        bool malformed = false;
        deviceType_ = PS_DEVICE_SERIAL;
        r = CheckCredentials(handle, choice, malformed);
        if (r == 0) {
            handle_ = handle;
            stopCancels_.emplace(handle_);
            deviceType_ = PS_DEVICE_SERIAL;
            baudMultiple_ = multiple;
            return 0;
        }
        PSCloseDeviceEx(handle);
        const std::string at = " at " + std::to_string(9600 * multiple) + " baud";
        if (malformed && attempt == 0 && (!StopRequested() || choice.evenWhenStopped)) {
            // A module answered at this rate: one more try before the rate is given up.
            retried_ = ChineseLocale() ? "在 " + std::to_string(9600 * multiple) +
                                             " 波特时应答格式错误（" + PSErr2Str(r) + "）"
                                       : "a malformed answer" + at + " (" + PSErr2Str(r) + ")";
            continue;
        }
        if (malformed) {
            FailWithResult(report, r,
                           "a module answers on " + name_ + at +
                               ", but its answers to the password check came malformed twice");
            failed = true;
        } else if (r > 0) {
            // A module answered at this rate: its refusal (a wrong password) is the answer.
            FailWithResult(report, r, "password check on " + name_ + at + " failed");
            failed = true;
        }
        return r;
    }
}

bool ModuleSession::OpenSerial(const ModuleChoice &choice, Report &report) {
    if (!choice.port.empty()) {
        setenv(("VANTOR_COM" + std::to_string(kPortByPathCom)).c_str(), choice.port.c_str(), 1);
        name_ = choice.port;
    } else {
        name_ = "Dev_COM" + std::to_string(choice.com);
    }
    port_ = SerialPortPath(choice.com);
    std::vector<int> rates;
    const bool detect = choice.baudMultiple == 0;
    const int cached = detect ? CachedBaudMultiple(port_) : 0;
    if (!detect)
        rates.push_back(choice.baudMultiple);
    if (!detect && choice.otherBaudMultiple != 0 && choice.otherBaudMultiple != choice.baudMultiple)
        rates.push_back(choice.otherBaudMultiple);
    if (cached != 0)
        rates.push_back(cached);
    if (detect)
        for (int multiple : kBaudOrder)
            if (multiple != cached)
                rates.push_back(multiple);
    int lastCode = -2;
    std::string tried;
    for (int multiple : rates) {
        if (StopRequested() && !choice.evenWhenStopped)
            break;
        bool failed = false;
        const int r = TrySerialRate(choice, multiple, report, failed);
        if (r == 0) {
            if (detect && multiple != cached)
                RememberBaudMultiple(port_, multiple);
            Describe(report);
            return true;
        }
        if (failed)
            return false;
        lastCode = r;
        tried += (tried.empty() ? "" : ", ") + std::to_string(9600 * multiple);
    }
    if (StopRequested() && !choice.evenWhenStopped) {
        report.Fail(kExitInterrupted, "stopped while looking for the module on " + name_);
        return false;
    }
    report.FailWithCode(lastCode,
                        "no module answered on " + name_ + " (" + port_ + ") at " + tried +
                            " baud: " + PSErr2Str(lastCode),
                        kExitNoModule);
    return false;
}

void ModuleSession::Describe(Report &report) const {
    report.Field("device", name_);
    report.Field("link", deviceType_ == PS_DEVICE_SERIAL ? "serial"
                         : deviceType_ == PS_DEVICE_USB  ? "usb"
                                                         : "udisk");
    if (deviceType_ == PS_DEVICE_SERIAL)
        report.Field("baud", static_cast<long long>(9600 * baudMultiple_));
}

void ModuleSession::Close() {
    stopCancels_.reset(); // before the handle goes
    if (handle_ != nullptr)
        PSCloseDeviceEx(handle_);
    handle_ = nullptr;
}

bool ModuleSession::ReadInfo(benchcore::ModuleInfo &info, Report &report) {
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
    infoRead_ = true;
    return true;
}

bool ModuleSession::CheckPage(int page, const std::string &what, Report &report) {
    benchcore::ModuleInfo info;
    if (!ReadInfo(info, report))
        return false;
    if (page < info.capacity)
        return true;
    report.Fail(kExitRefused, what + " " + std::to_string(page) + " is outside the library of " +
                                  name_ + " (pages 0 to " + std::to_string(info.capacity - 1) +
                                  "); nothing was done");
    return false;
}

} // namespace cli
