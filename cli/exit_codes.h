// Exit statuses. Scripts read the outcome from them; every status means one thing only, all of
// them stay below 128 (a shell reports a process killed by signal n as 128 + n), and the table
// stays as it is from one release to the next:
//
//   0        success
//   1        refused or not found, without a result code
//   2        usage: bad command line or argument value
//   3        file: an input is missing or malformed, or an output cannot be written
//   4        no module of the asked kind, or its link cannot be opened
//   5        the module is busy: another program holds it
//   6        station test: at least one step failed
//   7        station test: a change to the module may or may not have been made; run it again
//   11-19    library failures -1..-9            (10 - code)
//   33-63    module codes 1..31                 (32 + code)
//   64-70    firmware-burning codes 240..246    (code - 176)
//   99       a result code outside the known ranges
//   130      stopped by Ctrl+C or SIGTERM (the one status at 128 or above: the shell's own),
//            also for a transfer it cancelled (-10)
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
    kExitStateUnknown = 7,
    kExitOtherCode = 99,
    kExitInterrupted = 130,
};

// The status that carries a library or module result code (0 for 0).
int ExitForResult(int code);

// The result code that a status carries, or nothing: the inverse of ExitForResult.
bool ResultForExit(int status, int &code);

} // namespace cli
