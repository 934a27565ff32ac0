/*
 * Repeats the capture command until an image is taken, the link breaks, a stop is requested or the
 * time runs out, and turns the outcome into a report entry. WaitForFinger records the last capture
 * code and the reason for ending in a FingerWait, which ReportFingerWait then reads.
 */
#include "finger_wait.h"

#include "exit_codes.h"
#include "language.h"
#include "stop_request.h"
#include "texts/fixed_number.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace cli {

bool LinkFailure(int code) {
    return code == PS_ERR_SEND || code == PS_ERR_RECEIVE || code == PS_PACKET_ERROR;
}

FingerWait WaitForFinger(ModuleSession &module, FingerWaitKind kind, double timeoutSeconds,
                         const std::string &prompt, bool enrollCapture) {
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    FingerWait wait;
    for (;;) {
        wait.code =
            (enrollCapture ? PSGetImage_Enroll : PSGetImage)(module.handle(), module.address());
        if (wait.code == 0 || LinkFailure(wait.code))
            return wait;
        // An empty sensor is the normal case and falls through to the checks below without a
        // notice.
        if (wait.code != PS_NO_FINGER) {
            if (kind == FingerWaitKind::Capture)
                return wait;
            if (kind == FingerWaitKind::Enroll)
                Notice(TerminalText(std::string(PSErr2Str(wait.code)) + "\r\n" + prompt));
        }
        if (StopRequested()) {
            wait.stopped = true;
            return wait;
        }
        // Tested after the capture, so even a timeout of 0 makes one attempt.
        if (Clock::now() >= deadline) {
            wait.timedOut = true;
            return wait;
        }
        // A short pause keeps a fast link from spinning; a person cannot tell.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ReportFingerWait(Report &report, const FingerWait &wait, double timeoutSeconds) {
    // A stop is tested first because wait.code then holds only the last capture answer, not the
    // reason the wait ended.
    if (wait.stopped) {
        report.Fail(kExitInterrupted,
                    Pick("等待手指时已停止", "stopped while waiting for a finger"));
        return;
    }
    std::string text = PSErr2Str(wait.code);
    if (wait.timedOut) {
        text = "no finger within " + benchcore::ShortestNumber(timeoutSeconds) + " s: " + text;
    } else {
        text = "capture failed: " + text;
    }
    report.FailWithCode(wait.code, text);
}

} // namespace cli
