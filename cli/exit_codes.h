// Exit statuses. Scripts read the outcome from them; every status means one thing only, and the
// table stays as it is from one release to the next:
//
//   0        success
//   1        refused or not found, without a result code
//   2        usage: bad command line or argument value
//   3        file: an input is missing or malformed, or an output cannot be written
//   4        no module of the asked kind, or its link cannot be opened
//   5        the module is busy: another program holds it
//   6        station test: at least one step failed
//   11-19    library failures -1..-9            (10 - code)
//   99       a result code outside the known ranges
//   101-129  module codes 1..29                 (100 + code)
//   130      stopped by Ctrl+C or SIGTERM
//   131      module code 31                     (100 + code)
//   132      module code 30 (100 + code would be 130, the status of a stop)
//   140-146  firmware-burning codes 240..246    (code - 100)
#pragma once

namespace cli {

enum ExitStatus {
    kExitSuccess = 0,
    kExitRefused = 1,
    kExitUsage = 2,
    kExitFile = 3,
    kExitNoModule = 4,
    kExitBusy = 5,
    kExitTestFailed = 6,
    kExitOtherCode = 99,
    kExitInterrupted = 130,
};

// The status that carries a library or module result code (0 for 0).
int ExitForResult(int code);

// The result code that a status carries, or nothing: the inverse of ExitForResult.
bool ResultForExit(int status, int &code);

} // namespace cli
