#include "core/last_error.h"

#include <VantorAPIEx.h>

#include <cstring>

namespace vantor {
namespace {

// Per thread, as errno: two threads on two links each see their own cause.
thread_local int lastSystemError = 0;
thread_local std::string lastErrorText;

// The system's English description whatever the locale, so that logs and bug reports read
// the same everywhere; the caller translates by the errno value.
std::string EnglishText(int systemError) {
    const char *text = strerrordesc_np(systemError);
    return text != nullptr ? text : "error " + std::to_string(systemError);
}

} // namespace

void ClearLastError() {
    lastSystemError = 0;
    lastErrorText.clear();
}

void SetLastError(const std::string &what, int systemError) {
    lastSystemError = systemError;
    lastErrorText = what + ": " + EnglishText(systemError);
}

int LastSystemError() {
    return lastSystemError;
}

const char *LastErrorText() {
    return lastErrorText.c_str();
}

} // namespace vantor

int PSGetLastSystemError(void) {
    return vantor::LastSystemError();
}

const char *PSGetLastErrorText(void) {
    return vantor::LastErrorText();
}
