/*
 * Gives each emulated-device test a clean environment and a module started on demand. Changes to
 * environment variables go through setVariable and unsetVariable, which record the earlier state
 * in saved_ so that TearDown can put it back.
 */
#include "emulated_fixture.h"

#include <cstdlib>

namespace emulated {

void EmulatedTest::SetUp() {
    if (!testbed().active())
        GTEST_SKIP() << testbed().inactiveReason();
    static int testsInThisProcess = 0;
    // The count survives from test to test because it is static; a second test in the same process
    // is skipped.
    if (++testsInThisProcess > 1)
        GTEST_SKIP() << "one emulated-device test per process (libusb keeps the devices of the "
                        "first): run them through ctest, or without --gtest_filter";
    // No virtual module of an outer environment may stand in for an emulated one.
    unsetVariable("VANTOR_VIRTUAL_USB");
    unsetVariable("VANTOR_VIRTUAL_UDISK");
}

void EmulatedTest::TearDown() {
    module_.reset();
    for (const auto &[name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    saved_.clear();
}

void EmulatedTest::setVariable(const std::string &name, const std::string &value) {
    if (!saved_.count(name)) {
        const char *old = std::getenv(name.c_str());
        // Only the first change is recorded; nullopt means the variable was unset, and TearDown
        // then unsets it again.
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
}

void EmulatedTest::unsetVariable(const std::string &name) {
    if (!saved_.count(name)) {
        const char *old = std::getenv(name.c_str());
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    ::unsetenv(name.c_str());
}

VModuleRunner &EmulatedTest::module() {
    // Started on first use, so a skipped test launches no module.
    if (!module_)
        module_ = std::make_unique<VModuleRunner>();
    return *module_;
}

} // namespace emulated
