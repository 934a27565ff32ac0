// A virtual module process for the emulated devices to forward to: its USB and UDisk sockets
// and its control socket live in a fresh folder. The process is started without the emulation's
// preload, so it runs on the real kernel while the test process runs on the emulated one.
#pragma once

#include "vmodule_process.h"

#include <string>
#include <vector>

namespace emulated {

class VModuleRunner {
  public:
    explicit VModuleRunner(const std::vector<std::string> &extraArguments = {});

    // One control command; the reply line ("ok ..." or "error ...").
    std::string control(const std::string &command) const { return process_.control(command); }
    // True when `command` was answered with "ok".
    bool controlOk(const std::string &command) const;

    const std::string &usbSocket() const { return process_.usbPath(); }
    const std::string &udiskSocket() const { return process_.udiskPath(); }
    const std::string &folder() const { return process_.folder(); }

    // Path of the vmodule binary (set by the test program's main).
    static std::string binary;

  private:
    VModuleProcess process_;
};

} // namespace emulated
