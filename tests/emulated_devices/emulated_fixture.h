// The fixture of every emulated-device test: skips (with the reason) when the process does not
// run on umockdev's emulated kernel interfaces, starts a virtual module, and sets and restores
// the variables the library reads.
#pragma once

#include "testbed.h"
#include "vmodule_runner.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace emulated {

class EmulatedTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sets an environment variable for this test; the old value comes back afterwards.
    void setVariable(const std::string &name, const std::string &value);
    void unsetVariable(const std::string &name);

    Testbed &testbed() { return Testbed::Process(); }
    // Starts the virtual module (once per test).
    VModuleRunner &module();

  private:
    std::map<std::string, std::optional<std::string>> saved_;
    std::unique_ptr<VModuleRunner> module_;
};

} // namespace emulated
