// A virtual module process for the emulated devices to forward to: its USB and UDisk sockets
// and its control socket live in a fresh folder. The process is started without the emulation's
// preload, so it runs on the real kernel while the test process runs on the emulated one.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace emulated {

class VModuleRunner {
  public:
    explicit VModuleRunner(const std::vector<std::string> &extraArguments = {});
    ~VModuleRunner();
    VModuleRunner(const VModuleRunner &) = delete;
    VModuleRunner &operator=(const VModuleRunner &) = delete;

    // One control command; the reply line ("ok ..." or "error ...").
    std::string control(const std::string &command) const;
    // True when `command` was answered with "ok".
    bool controlOk(const std::string &command) const;

    const std::string &usbSocket() const { return usbSocket_; }
    const std::string &udiskSocket() const { return udiskSocket_; }
    const std::string &folder() const { return folder_; }

    // Path of the vmodule binary (set by the test program's main).
    static std::string binary;

  private:
    void stop();

    std::string folder_, usbSocket_, udiskSocket_, controlSocket_;
    pid_t pid_ = -1;
};

// The environment of a child process that must run on the real kernel: the current one without
// the emulation's preload and testbed variables.
std::vector<std::string> EnvironmentWithoutEmulation();

} // namespace emulated
