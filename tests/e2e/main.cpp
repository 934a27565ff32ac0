// The end-to-end tests run the vmodule binary that the build made (VMODULE_PATH), or the one
// named by the environment variable VMODULE.
#include "vmodule_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char *chosen = std::getenv("VMODULE");
    VModuleProcess::binary = chosen && *chosen ? chosen : VMODULE_PATH;
    return RUN_ALL_TESTS();
}
