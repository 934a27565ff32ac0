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
// `spareDescriptors` descriptors on /dev/null are left open in it: umockdev names a process's
// emulated uevent socket after its descriptor number, so a program whose own children open
// theirs with only the standard streams (a watching printbench-cli) must not use the same
// number, or a child takes over its socket and it hears of no device any more.
RunningProgram StartProgram(const std::vector<std::string> &argv, int spareDescriptors = 0);

} // namespace emulated
