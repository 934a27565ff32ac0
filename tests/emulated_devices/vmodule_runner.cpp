#include "vmodule_runner.h"

namespace emulated {

std::string VModuleRunner::binary;

namespace {

VModuleProcess::Config RunnerConfig(const std::vector<std::string> &extraArguments) {
    VModuleProcess::Config config;
    config.serial = false;
    config.udisk = true;
    config.extraArguments = extraArguments;
    // The preload and the testbed variables would put the module on the emulated kernel too.
    config.environmentWithout = {"LD_PRELOAD=", "UMOCKDEV_"};
    config.binary = VModuleRunner::binary;
    config.folderPrefix = "vantor-emulated";
    return config;
}

} // namespace

VModuleRunner::VModuleRunner(const std::vector<std::string> &extraArguments)
    : process_(RunnerConfig(extraArguments)) {}

bool VModuleRunner::controlOk(const std::string &command) const {
    return control(command).rfind("ok", 0) == 0;
}

} // namespace emulated
