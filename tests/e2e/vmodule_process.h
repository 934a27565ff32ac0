// A virtual module running as its own process, with its serial, USB and control endpoints in
// a fresh folder, and a client for its control socket. The one launcher of the module for the
// tests and the benchmarks.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class VModuleProcess {
  public:
    struct Config {
        bool serial = true;
        bool usb = true;
        std::vector<std::string> extraArguments;
        std::string stateFile; // empty: no state file
        bool udisk = false;
        // Entries of this process's environment that start with one of these ("LD_PRELOAD=",
        // "UMOCKDEV_") are left out of the module's environment; empty: it inherits them all.
        std::vector<std::string> environmentWithout{};
        std::string binary{};                    // empty: VModuleProcess::binary
        std::string folderPrefix = "vantor-e2e"; // the fresh folder is /tmp/<prefix>-XXXXXX
    };

    explicit VModuleProcess(const Config &config);
    ~VModuleProcess();
    VModuleProcess(const VModuleProcess &) = delete;
    VModuleProcess &operator=(const VModuleProcess &) = delete;

    // Points COM n and the first virtual USB (and UDisk) module of this process at this module.
    void exportTo(int comNumber) const;
    // One control command; returns the reply line ("ok ..." or "error ...").
    std::string control(const std::string &command) const;
    // Ends the module: SIGTERM and wait, or SIGKILL at once.
    void stop(bool kill = false);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    const std::string &folder() const { return folder_; }
    const std::string &serialPath() const { return serialPath_; }
    const std::string &usbPath() const { return usbPath_; }
    const std::string &udiskPath() const { return udiskPath_; }

    // Path of the vmodule binary, set from the test's command line; Config::binary overrides it.
    static std::string binary;

  private:
    std::string folder_, serialPath_, usbPath_, udiskPath_, controlPath_;
    pid_t pid_ = -1;
};
