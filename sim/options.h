// The command line of vmodule.
#pragma once

#include <optional>
#include <string>

#include "module_state.h"

namespace vmodule {

struct Options {
    std::string serial, usb, udisk, state, control, images;
    uint32_t capacity = 1000;
    size_t template_length = kShortTemplate; // bytes of the templates the module makes
    bool realtime = false;
    int image_noise_percent = 0; // of the pixels replaced by noise before an extraction
    // --write-samples: write a sample folder of fingers x samples presses and exit.
    std::string sampleFolder;
    int sampleFingers = 10, samplesPerFinger = 8;
    // --tell: send one line to a running module's control socket and exit.
    std::string tellSocket, tellLine;
    // Factory settings: used for a new module; a state file that exists keeps its own.
    PersistentState factory;
};

// Parses argv. Returns nothing and sets `message` for --help and --version (message is the
// text to print and `exit_code` 0) or for a mistake (message says what is wrong, `exit_code` 2).
std::optional<Options> ParseOptions(int argc, char **argv, std::string &message, int &exit_code);

} // namespace vmodule
