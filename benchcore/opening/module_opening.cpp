#include "opening/module_opening.h"

#include <chrono>

namespace benchcore {

namespace {

// The library waits this long for the answer to a password check. A failure that comes back
// sooner was caused by bytes that did arrive (a frame with a bad checksum, noise, a wrong
// identifier): a module answered, and the check is worth one more try.
constexpr auto kPasswordAnswerWait = std::chrono::milliseconds(1000);

using Clock = std::chrono::steady_clock;

bool AnsweredWithRefusal(int code) {
    return code > 0 && code != PS_PACKET_ERROR;
}

// One open and check of the link; Opened or the failure, the link closed on failure.
struct Attempt {
    bool opened = false;
    DeviceHandle handle = nullptr;
    int code = 0;
    bool malformed = false;
    bool otherModule = false;
};

Attempt TryOnce(const OpeningRequest &request, const OpeningControl &control, int multiple,
                OpeningResult &result) {
    Attempt attempt;
    const bool serial = request.deviceType == PS_DEVICE_SERIAL;
    const int port = request.com;
    const int index = serial ? 0 : request.deviceIndex;
    attempt.code = PSOpenDeviceEx(&attempt.handle, request.deviceType, port, multiple,
                                  request.packetSizeCode, index);
    if (attempt.code != 0 || attempt.handle == nullptr) {
        if (attempt.code == 0)
            attempt.code = PS_ERR_ARGUMENT;
        attempt.handle = nullptr;
        // The library keeps the cause for this thread until its next call.
        result.systemError = PSGetLastSystemError();
        result.errorText = PSGetLastErrorText();
        result.lastOpenFailed = true;
        return attempt;
    }
    attempt.opened = true;
    result.systemError = 0;
    result.errorText.clear();
    result.lastOpenFailed = false;
    if (serial)
        result.lastOpenedMultiple = multiple;
    if (request.isTheModule && !request.isTheModule(attempt.handle)) {
        PSCloseDeviceEx(attempt.handle);
        attempt.handle = nullptr;
        attempt.otherModule = true;
        return attempt;
    }
    attempt.code = CheckModulePassword(attempt.handle, serial, request, control, attempt.malformed,
                                       result.address, result.password);
    if (attempt.code != 0) {
        PSCloseDeviceEx(attempt.handle);
        attempt.handle = nullptr;
    }
    return attempt;
}

} // namespace

ModulePassword PasswordBytes(uint32_t password) {
    return {static_cast<uint8_t>(password), static_cast<uint8_t>(password >> 8),
            static_cast<uint8_t>(password >> 16), static_cast<uint8_t>(password >> 24)};
}

KindFound FindModuleKind(int startType, const OpeningControl &control) {
    // Each kind in turn: counted, and passed on to the next when none is there.
    struct KindCount {
        int deviceType;
        OpeningStep::Kind step;
        int (*count)(int *);
        int next;
    };
    static const KindCount kCounts[] = {
        {PS_DEVICE_USB, OpeningStep::Kind::CountUsb, PSGetUSBDevNum, PS_DEVICE_UDISK},
        {PS_DEVICE_UDISK, OpeningStep::Kind::CountUDisk, PSGetUDiskNum, PS_DEVICE_SERIAL},
    };
    KindFound found{startType, false};
    for (const KindCount &kind : kCounts) {
        if (found.deviceType != kind.deviceType)
            continue;
        if (control.isCancelled())
            return {startType, true};
        control.tell({kind.step, kind.deviceType});
        int count = 0;
        if (kind.count(&count) != PS_OK || count < 1)
            found.deviceType = kind.next;
    }
    return found;
}

int CheckModulePassword(DeviceHandle handle, bool serial, const OpeningRequest &request,
                        const OpeningControl &control, bool &malformed, uint32_t &address,
                        ModulePassword &password) {
    malformed = false;
    int last = PS_ERR_RECEIVE;
    for (uint32_t tried : request.addresses) {
        for (const ModulePassword &bytes : request.passwords) {
            if (control.isCancelled())
                return last;
            const auto start = Clock::now();
            const int r = PSVfyPwd(handle, tried, bytes.data());
            if (r == PS_OK) {
                address = tried;
                password = bytes;
                return PS_OK;
            }
            last = r;
            // A garbled answer, or a module that got a garbled command. On a serial line
            // silence takes the whole wait, so an early failure means bytes came; a virtual or
            // real USB module at another address answers at once with nothing, so there a
            // failure to receive may be either.
            const bool early = Clock::now() - start < kPasswordAnswerWait;
            if (r == PS_ERR_PACKET || r == PS_PACKET_ERROR ||
                (r == PS_ERR_RECEIVE && (early || !serial)))
                malformed = true;
            if (r != PS_WRONG_PASSWORD)
                break; // no good answer at this address: another password will not get one
        }
        if (AnsweredWithRefusal(last))
            return last; // a module answered at this address: its refusal is the answer
    }
    return last;
}

OpeningResult OpenModuleLink(const OpeningRequest &request, const OpeningControl &control) {
    OpeningResult result;
    const bool serial = request.deviceType == PS_DEVICE_SERIAL;
    const std::vector<int> blockRate = {kBlockLinkBaudMultiple};
    const std::vector<int> &rates = serial ? request.baudMultiples : blockRate;
    bool anyOpened = false;
    bool refusalSeen = false;
    int refusal = 0, refusedAt = 0;
    for (int multiple : rates) {
        Attempt attempt;
        for (int round = 0;; ++round) {
            if (control.isCancelled()) {
                result.outcome = OpeningOutcome::Cancelled;
                return result;
            }
            if (round > 0)
                control.tell({OpeningStep::Kind::RetryRate, request.deviceType,
                              serial ? request.com : request.deviceIndex, multiple, attempt.code});
            else if (serial)
                control.tell({OpeningStep::Kind::TryRate, PS_DEVICE_SERIAL, request.com, multiple});
            else
                control.tell(
                    {OpeningStep::Kind::OpenModule, request.deviceType, request.deviceIndex});
            attempt = TryOnce(request, control, multiple, result);
            result.code = attempt.code;
            result.malformed = attempt.malformed;
            if (attempt.opened && attempt.handle != nullptr) {
                result.outcome = OpeningOutcome::Opened;
                result.handle = attempt.handle;
                result.baudMultiple = serial ? multiple : 0;
                return result;
            }
            const bool again = request.retryMalformed && attempt.opened && attempt.malformed &&
                               round == 0 && !control.isCancelled();
            if (!again)
                break;
        }
        if (attempt.otherModule) {
            result.outcome = OpeningOutcome::OtherModule;
            return result;
        }
        if (!attempt.opened) {
            if (!serial || request.stopAtOpenFailure) {
                result.outcome = OpeningOutcome::OpenFailed;
                return result;
            }
            continue;
        }
        anyOpened = true;
        const bool answered = attempt.malformed || AnsweredWithRefusal(attempt.code);
        if (answered && (!serial || request.stopAtAnswer)) {
            result.outcome =
                attempt.malformed ? OpeningOutcome::Malformed : OpeningOutcome::Refused;
            result.baudMultiple = serial ? multiple : 0;
            return result;
        }
        if (!attempt.malformed && AnsweredWithRefusal(attempt.code) && !refusalSeen) {
            refusalSeen = true;
            refusal = attempt.code;
            refusedAt = multiple;
        }
        if (!answered)
            result.silentRates.push_back(multiple);
    }
    if (control.isCancelled()) {
        // Asked to stop during the last attempt: nothing more was found.
        result.outcome = OpeningOutcome::Cancelled;
        return result;
    }
    if (refusalSeen) {
        // The module answered at one rate and refused; the other rates found nothing more.
        result.outcome = OpeningOutcome::Refused;
        result.code = refusal;
        result.baudMultiple = refusedAt;
    } else {
        result.outcome = anyOpened ? OpeningOutcome::NoAnswer : OpeningOutcome::OpenFailed;
    }
    return result;
}

} // namespace benchcore
