// The rule by which a bench opens a module: which link kind (USB, then UDisk, then a serial
// port), the rates a serial port is tried at, and the password check on every candidate, the
// link closed again on every way that does not end in an open module. It asks whether to stop
// before each attempt and tells what it is about to try, so that a program can run it away
// from its window and let the operator cancel between attempts.
#pragma once

#include "opening/module_names.h"

#include <VantorAPIEx.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace benchcore {

// A module password as the check sends it: the value's bytes, least significant first.
using ModulePassword = std::array<uint8_t, 4>;
ModulePassword PasswordBytes(uint32_t password);

// What the rule is about to do.
struct OpeningStep {
    enum class Kind {
        CountUsb,   // counting USB modules
        CountUDisk, // counting UDisk modules
        OpenModule, // opening USB or UDisk module `number`
        TryRate,    // opening COM `number` at `baudMultiple`
        RetryRate,  // the check got a malformed answer (`code`): once more on a fresh link
    } kind;
    int deviceType = PS_DEVICE_USB;
    int number = 0;
    int baudMultiple = 0;
    int code = 0;
};

// How a caller follows and stops the rule; both parts may be empty. The rule runs on the
// caller's thread; `cancelled` may be set from any thread and is asked before each attempt.
struct OpeningControl {
    std::function<bool()> cancelled;
    std::function<void(const OpeningStep &)> progress;

    bool isCancelled() const { return cancelled && cancelled(); }
    void tell(const OpeningStep &step) const {
        if (progress)
            progress(step);
    }
};

// The link kind to open, starting at `startType`: USB while a USB module is counted, else
// UDisk while a UDisk module is counted, else the serial port. The kind only moves on (USB to
// UDisk to serial), never back; another start type stays as it is.
struct KindFound {
    int deviceType = PS_DEVICE_USB;
    bool cancelled = false;
};
KindFound FindModuleKind(int startType, const OpeningControl &control);

struct OpeningRequest {
    int deviceType = PS_DEVICE_USB;
    int com = kFirstCom; // serial: the COM number; passed on as is for USB and UDisk
    int deviceIndex = 0; // USB and UDisk: the module, from 0
    int packetSizeCode = kDefaultPacketSizeCode;
    std::vector<int> baudMultiples = SerialTrialRates(); // serial: the rates in trial order
    // The check tries each address with each password in turn; a module that answers at an
    // address with anything but "wrong password" ends the check there.
    std::vector<uint32_t> addresses = {0xFFFFFFFF};
    std::vector<ModulePassword> passwords;
    // A malformed answer to the check earns one more try on a link opened afresh.
    bool retryMalformed = false;
    // Serial: a port that does not open ends the trial (no other rate is tried).
    bool stopAtOpenFailure = false;
    // Serial: a module that answered the check (a refusal or a malformed answer) ends the
    // trial; otherwise the remaining rates are tried as well.
    bool stopAtAnswer = false;
    // Asked after each open, before the check: false when the link is not the module meant
    // (the link is closed and the outcome is OtherModule). Empty: any module.
    std::function<bool(DeviceHandle)> isTheModule;
};

enum class OpeningOutcome {
    Opened,      // the module accepted a password; the link is open
    Cancelled,   // asked to stop before an attempt, or during the last one; no link open
    OpenFailed,  // the link could not be opened (no serial rate opened the port)
    OtherModule, // isTheModule refused the link
    Refused,     // a module answered the check and refused (code: its confirmation code)
    Malformed,   // the answers to the check came malformed
    NoAnswer,    // no module answered the check
};

struct OpeningResult {
    OpeningOutcome outcome = OpeningOutcome::NoAnswer;
    DeviceHandle handle = nullptr; // Opened: the open link, the caller's to close
    // Serial: the rate that answered (Opened, and Refused or Malformed when the trial
    // stopped there); the last rate the port opened at; the rates tried without an answer.
    int baudMultiple = 0;
    int lastOpenedMultiple = 0;
    std::vector<int> silentRates;
    uint32_t address = 0xFFFFFFFF; // Opened: the address and password accepted
    ModulePassword password{};
    int code = PS_ERR_RECEIVE; // the last library result: the open's or the check's
    bool malformed = false;    // the last check's answer came malformed
    // Why the last open failed, as the library kept it on the rule's thread right after it
    // (PSGetLastSystemError, PSGetLastErrorText); 0 and "" when the last open succeeded.
    int systemError = 0;
    std::string errorText;
    bool lastOpenFailed = false; // the last attempt's open failed
};

// Opens the module of the request and checks its password.
OpeningResult OpenModuleLink(const OpeningRequest &request, const OpeningControl &control);

// The password check of the rule on an open link: 0 with the accepted address and password
// stored, else the last result; `malformed` tells whether bytes came that made no good answer.
int CheckModulePassword(DeviceHandle handle, bool serial, const OpeningRequest &request,
                        const OpeningControl &control, bool &malformed, uint32_t &address,
                        ModulePassword &password);

} // namespace benchcore
