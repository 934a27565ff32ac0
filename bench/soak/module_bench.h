// One virtual module as its own process with the library open on it over serial and USB, its
// control socket for faults, and the pool of real templates the soak stores.
#pragma once

#include "tally.h"
#include "vmodule_process.h"

#include <VantorAPIEx.h>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace soak {

constexpr unsigned int kAddress = 0xFFFFFFFF;
constexpr int kTemplateBytes = 512;
using Template = std::array<uint8_t, kTemplateBytes>;

enum class Link { Serial, Usb };

class ModuleBench {
  public:
    // Starts the module (with its state in `stateFile` when given) and opens both links.
    ModuleBench(int comNumber, int capacity, const std::string &stateFile);
    ~ModuleBench();

    // The handle of a link; opened again when it was closed after a failure.
    DeviceHandle handle(Link link);
    // Closes a link's handle, so that the next use opens it again (what a user does after an
    // error).
    void reset(Link link);

    std::string control(const std::string &command) { return module_->control(command); }
    // Arms one fault for the next exchanges.
    void arm(FaultKind kind, uint8_t instruction, int value);
    // True when every armed fault has been used up.
    bool faultsClear();

    VModuleProcess &process() { return *module_; }
    // Kills the module (SIGKILL) and starts it again on the same state file.
    void restart();

  private:
    void start();

    int com_, capacity_;
    std::string state_;
    std::unique_ptr<VModuleProcess> module_;
    std::array<DeviceHandle, 2> handles_{};
};

// Templates of `count` different fingers, captured and uploaded over USB.
std::vector<Template> CaptureTemplates(ModuleBench &bench, int count);

} // namespace soak
