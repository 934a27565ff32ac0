// The mixed soak: random operations on the library pages, notepad and images of one module,
// over serial and USB at random, with faults armed at random through the control socket. Every
// result is checked against the model of what the module must hold.
#pragma once

#include "tally.h"

#include <cstdint>

namespace soak {

struct MixedOptions {
    int operations = 1000;
    double faultRate = 0.15; // share of operations run under a fault
    uint32_t seed = 1;
    int comNumber = 9; // the serial port number the module is exported as
    bool verbose = false;
};

Tally RunMixed(const MixedOptions &options);

} // namespace soak
