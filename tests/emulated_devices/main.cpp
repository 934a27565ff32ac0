// The emulated-device tests. Each test runs in a process of its own: the testbed has to exist
// before libusb starts, and libusb's process-wide context keeps what it has seen, so a run of
// several tests starts this program once per test (CTest does that anyway). The virtual module
// is the one the build made (VMODULE_PATH) or the one named by VMODULE.
#include "testbed.h"
#include "vmodule_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> AllTests() {
    std::vector<std::string> names;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &info = *suite.GetTestInfo(t);
            names.push_back(std::string(suite.name()) + "." + info.name());
        }
    }
    return names;
}

// Runs each test in a child process of this program; 0 when all passed.
int RunEachAlone(const char *self, const std::vector<std::string> &names) {
    std::vector<std::string> failed;
    for (const std::string &name : names) {
        const std::string filter = "--gtest_filter=" + name;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/proc/self/exe", self, filter.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            failed.push_back(name);
    }
    std::printf("\n%zu tests, each in its own process; %zu failed\n", names.size(), failed.size());
    for (const std::string &name : failed)
        std::printf("  FAILED %s\n", name.c_str());
    return failed.empty() ? 0 : 1;
}

// GLib reads the environment from umockdev's own thread, and glibc's setenv moves the array of
// variables when it adds a name, so a name added while that thread reads would have it read
// freed memory. The names the tests set exist before the thread starts, empty, which the library
// reads as unset; setting them later replaces a value in place.
void ReserveTestVariables() {
    for (const char *name : {"VANTOR_USB_IDS", "VANTOR_UDISK_VENDORS"})
        ::setenv(name, "", 0);
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Without a filter: every test, each in its own process. With one, the tests it selects
    // run here (a second emulated test in one process reports itself skipped).
    if (::testing::GTEST_FLAG(filter) == "*" && !::testing::GTEST_FLAG(list_tests))
        return RunEachAlone(argv[0], AllTests());
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    ReserveTestVariables();
    emulated::Testbed::Process();
    const char *chosen = std::getenv("VMODULE");
    emulated::VModuleRunner::binary = chosen != nullptr && *chosen ? chosen : VMODULE_PATH;
    const int result = RUN_ALL_TESTS();
    emulated::Testbed::EndProcess();
    return result;
}
