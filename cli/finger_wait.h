// Waiting for a finger: the capture command is repeated while the sensor is empty, up to a time
// limit, and ends early on a link failure or a stop request.
#pragma once

#include "module_session.h"

#include <string>

namespace cli {

enum class FingerWaitKind {
    Capture,  // any answer other than "no finger" ends the wait
    Identify, // module refusals (a poor image) are retried silently
    Enroll,   // module refusals are retried, each shown on standard error with the prompt
};

struct FingerWait {
    int code = PS_NO_FINGER; // the last capture result: 0 = an image is in the module
    bool timedOut = false;
    bool stopped = false; // Ctrl+C or SIGTERM
};

// True for the results the bench counts as a broken link: -1, -2 and 1.
bool LinkFailure(int code);

// enrollCapture: capture with the enrollment capture command (PSGetImage_Enroll), as sensors of
// type TYPE1 need.
FingerWait WaitForFinger(ModuleSession &module, FingerWaitKind kind, double timeoutSeconds,
                         const std::string &prompt = "", bool enrollCapture = false);

// Fails the report for a wait that did not end with an image.
void ReportFingerWait(Report &report, const FingerWait &wait, double timeoutSeconds);

} // namespace cli
