#include "exit_codes.h"

namespace cli {

namespace {

// Module code 30 would land on the status of a stop; it gets a status of its own.
constexpr int kModuleCodeMoved = 30, kExitModuleCodeMoved = 132;

} // namespace

int ExitForResult(int code) {
    if (code == 0)
        return kExitSuccess;
    if (code >= -9 && code <= -1)
        return 10 - code;
    if (code == kModuleCodeMoved)
        return kExitModuleCodeMoved;
    if (code >= 1 && code <= 31)
        return 100 + code;
    if (code >= 240 && code <= 246)
        return code - 100;
    return kExitOtherCode;
}

bool ResultForExit(int status, int &code) {
    if (status == kExitModuleCodeMoved) {
        code = kModuleCodeMoved;
        return true;
    }
    if (status >= 11 && status <= 19)
        code = 10 - status;
    else if (status >= 101 && status <= 131 && status != kExitInterrupted)
        code = status - 100;
    else if (status >= 140 && status <= 146)
        code = status + 100;
    else
        return false;
    return true;
}

} // namespace cli
