#include "exit_codes.h"

namespace cli {

int ExitForResult(int code) {
    if (code == 0)
        return kExitSuccess;
    if (code >= -9 && code <= -1)
        return 10 - code;
    if (code >= 1 && code <= 31)
        return 100 + code;
    if (code >= 240 && code <= 246)
        return code - 100;
    return kExitOtherCode;
}

} // namespace cli
