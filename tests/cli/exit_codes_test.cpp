// The exit status table: every result code has a status of its own, none of them is one of the
// fixed statuses, and the code can be read back from the status.
#include "exit_codes.h"

#include <gtest/gtest.h>

#include <map>

namespace cli {
namespace {

TEST(ExitStatus, DocumentedCases) {
    const std::pair<int, int> cases[] = {
        {0, 0},    {-1, 11},  {-2, 12},   {-9, 19},   {1, 101}, {2, 102},  {19, 119}, {29, 129},
        {30, 132}, {31, 131}, {240, 140}, {246, 146}, {32, 99}, {-10, 99}, {239, 99}, {247, 99},
    };
    for (auto [code, status] : cases)
        EXPECT_EQ(ExitForResult(code), status) << code;
}

TEST(ExitStatus, NoTwoMeaningsForOneStatus) {
    const int fixed[] = {kExitSuccess,  kExitRefused, kExitUsage,      kExitFile,
                         kExitNoModule, kExitBusy,    kExitTestFailed, kExitInterrupted};
    std::map<int, int> owner; // status -> result code
    for (int status : fixed)
        owner[status] = 1000 + status;
    std::vector<int> codes;
    for (int code = -9; code <= 31; ++code)
        if (code != 0)
            codes.push_back(code);
    for (int code = 240; code <= 246; ++code)
        codes.push_back(code);
    for (int code : codes) {
        const int status = ExitForResult(code);
        EXPECT_GT(status, 0) << code;
        EXPECT_LT(status, 256) << code;
        auto [it, fresh] = owner.emplace(status, code);
        EXPECT_TRUE(fresh) << "code " << code << " and " << it->second << " share status "
                           << status;
        int back = 0;
        ASSERT_TRUE(ResultForExit(status, back)) << status;
        EXPECT_EQ(back, code);
    }
    for (int status : fixed) {
        int back = 0;
        EXPECT_FALSE(ResultForExit(status, back)) << status;
    }
}

} // namespace
} // namespace cli
