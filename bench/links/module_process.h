// The virtual module as its own process for the benchmark: serial (a pseudo-terminal behind a
// symbolic link), virtual USB and control sockets in a fresh folder.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

class ModuleProcess {
  public:
    // Starts `binary` with the given extra arguments and waits for its ready line.
    ModuleProcess(const std::string &binary, const std::vector<std::string> &arguments);
    ~ModuleProcess();
    ModuleProcess(const ModuleProcess &) = delete;
    ModuleProcess &operator=(const ModuleProcess &) = delete;

    // Points COM n and the first virtual USB module at this module.
    void exportTo(int comNumber) const;
    // One control command; the reply line.
    std::string control(const std::string &command) const;
    const std::string &serialPath() const { return serialPath_; }

  private:
    std::string folder_, serialPath_, usbPath_, controlPath_;
    pid_t pid_ = -1;
};

} // namespace bench
