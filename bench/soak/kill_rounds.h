// The kill -9 soak: stores and deletes acknowledged by a module with a state file, the module
// killed with SIGKILL at a random moment while they go on, started again on the same file, and
// every acknowledged change looked for.
#pragma once

#include "tally.h"

#include <cstdint>

namespace soak {

struct KillOptions {
    int rounds = 200;
    uint32_t seed = 1;
    int comNumber = 9;
};

Tally RunKillRounds(const KillOptions &options);

} // namespace soak
