// Runs a program as a child process with the current environment (so that, under the
// emulation's preload, it sees the same emulated devices) and collects its output.
#pragma once

#include <string>
#include <vector>

namespace emulated {

struct ProgramResult {
    int exitCode = -1;  // -1: did not end normally (signal or time limit)
    std::string output; // standard output and standard error together
};

// Ends the child after `limitSeconds`.
ProgramResult RunProgram(const std::vector<std::string> &argv, int limitSeconds = 60);

// A program started in the background: its standard output and error come through `output`.
struct RunningProgram {
    int pid = -1;
    int output = -1;
};
RunningProgram StartProgram(const std::vector<std::string> &argv);

} // namespace emulated
