// Finding and opening a module the way the desktop program does: USB first, then UDisk; a serial
// port (by COM number or by path) is tried at the rate it answered at last time, then at 57600,
// 115200, 38400, 19200 and 9600 baud; the password is checked on every candidate. The link stays
// open for the one command and is closed on every way out.
#pragma once

#include "arguments.h"
#include "module/info_page.h"
#include "opening/module_opening.h"
#include "report.h"
#include "stop_request.h"

#include <VantorAPIEx.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cli {

using Password = benchcore::ModulePassword;

struct ModuleChoice {
    enum class Kind { Any, Usb, UDisk, Serial } kind = Kind::Any;
    int index = 0;        // USB or UDisk module, from 0
    std::string usbPort;  // USB or UDisk module by its port path (--usb-port), instead of index
    int com = 0;          // serial port number 1..16
    std::string port;     // serial port by path (--port), instead of a number
    int baudMultiple = 0; // 0 = try the five rates
    int packetSizeCode = 2;
    uint32_t address = 0xFFFFFFFF;
    Password password{};
    // What the module may have instead, when a provisioning run was cut short: tried after the
    // address and password above (a module at another address does not answer; one with
    // another password refuses the check). A rate of 0 or an empty optional adds nothing.
    std::optional<uint32_t> otherAddress;
    std::optional<Password> otherPassword;
    int otherBaudMultiple = 0; // with baudMultiple: the second rate to try
    // Looks for the module although a stop was asked for: to put back what a stopped command
    // changed.
    bool evenWhenStopped = false;
};

// Reads the module options (a command's own --baud or --packet-size are left to the command).
// On a bad value fails the report with a usage error. The password is never echoed.
bool ReadModuleChoice(const ParsedArgs &args, const CommandDefinition &command,
                      ModuleChoice &choice, Report &report);

class ModuleSession {
  public:
    ModuleSession() = default;
    ModuleSession(const ModuleSession &) = delete;
    ModuleSession &operator=(const ModuleSession &) = delete;
    ~ModuleSession() { Close(); }

    // Opens the chosen module and checks its password; on failure fills the report.
    bool Open(const ModuleChoice &choice, Report &report);
    void Close();

    // Reads the information page (after the short pause the module needs after the password
    // check); on failure fills the report. The page is read once per session.
    bool ReadInfo(benchcore::ModuleInfo &info, Report &report);

    // Refuses a page outside the module's library before any slow work ("what" names the
    // option); reads the information page for the capacity.
    bool CheckPage(int page, const std::string &what, Report &report);
    // The library's capacity; valid after ReadInfo or CheckPage succeeded.
    int Capacity() const { return info_.capacity; }

    DeviceHandle handle() const { return handle_; }
    unsigned address() const { return address_; }
    // The module answers at another address from now on (it took a new one).
    void SetAddress(unsigned address) { address_ = address; }
    // The module takes another password from now on.
    void SetPassword(const Password &password) { password_ = password; }
    // The password the module accepted.
    const Password &password() const { return password_; }
    // Set when a check had to be repeated because an answer came malformed: what happened.
    const std::string &retried() const { return retried_; }
    bool serial() const { return deviceType_ == PS_DEVICE_SERIAL; }
    int baudMultiple() const { return baudMultiple_; }
    const std::string &name() const { return name_; }
    // The serial port's path (serial modules only).
    const std::string &port() const { return port_; }
    // The device, link and baud rate as report fields.
    void Describe(Report &report) const;
    // Keeps the link, address and password the opening rule found; the only place handle_ is
    // set, so that a stop can always cancel a transfer on it.
    void TakeOpenedLink(const benchcore::OpeningResult &result);

  private:
    bool FindPort(const ModuleChoice &choice, int deviceType, int &index, Report &report);
    bool OpenSocketKind(const ModuleChoice &choice, int deviceType, Report &report);
    bool OpenSerial(const ModuleChoice &choice, Report &report);
    static benchcore::OpeningRequest RequestFor(const ModuleChoice &choice, int deviceType);
    benchcore::OpeningControl ControlFor(const ModuleChoice &choice);

    DeviceHandle handle_ = nullptr;
    std::optional<StopCancelsTransfers> stopCancels_; // Ctrl+C ends a transfer on handle_
    unsigned address_ = 0xFFFFFFFF;
    Password password_{};
    std::string retried_;
    int deviceType_ = -1;
    int baudMultiple_ = 0;
    std::string name_, port_;
    bool infoRead_ = false;
    benchcore::ModuleInfo info_;
};

// "what: <result text>" with the code carried in the report's exit status.
void FailWithResult(Report &report, int code, const std::string &what);

// The port path of USB or UDisk module `index` (handle nullptr) or of an open handle; empty
// when the library does not know it.
std::string PortPathOf(DeviceHandle handle, int deviceType, int index);

// The COM number the library is pointed at for a port given by path: the library opens the
// path in VANTOR_COM<n>, which is set for this process only.
constexpr int kPortByPathCom = 16;

} // namespace cli
