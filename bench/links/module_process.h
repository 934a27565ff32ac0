// The virtual module as its own process for the benchmark: serial (a pseudo-terminal behind a
// symbolic link), virtual USB and control sockets in a fresh folder.
#pragma once

#include "vmodule_process.h"

#include <string>
#include <vector>

namespace bench {

class ModuleProcess : public VModuleProcess {
  public:
    // Starts `binary` with the given extra arguments and waits for its ready line.
    ModuleProcess(const std::string &binary, const std::vector<std::string> &arguments)
        : VModuleProcess(Config{true, true, arguments, "", false, {}, binary, "links-bench"}) {}
};

} // namespace bench
