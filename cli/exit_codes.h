// Exit statuses. Scripts read the outcome from them; the library's result codes are carried in
// ranges of their own so that the code can be recovered from the status.
#pragma once

namespace cli {

enum ExitStatus {
    kExitSuccess = 0,
    kExitRefused = 1,    // the operation ended without success and without a result code
    kExitUsage = 2,      // bad command line or argument value
    kExitFile = 3,       // an input file is missing or malformed, or an output cannot be written
    kExitNoModule = 4,   // no module of the asked kind is present or its link cannot be opened
    kExitOtherCode = 99, // a result code outside the known ranges
    kExitInterrupted = 130,
};

// 0 -> 0; library failures -1..-9 -> 11..19; module codes 1..31 -> 101..131;
// firmware-burning codes 240..246 -> 140..146; anything else -> 99.
int ExitForResult(int code);

} // namespace cli
