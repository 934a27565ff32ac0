// The exit status table: every result code has a status of its own below 128, none of them is
// one of the fixed statuses, none is a status a shell gives a killed process (128 + signal) or
// uses itself (126, 127), and the code can be read back from the status.
#include "exit_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace cli {
namespace {

TEST(ExitStatus, DocumentedCases) {
    const std::pair<int, int> cases[] = {
        {0, 0},    {-1, 11},  {-2, 12},  {-9, 19},  {1, 33},    {2, 34},  {19, 51},
        {29, 61},  {30, 62},  {31, 63},  {240, 64}, {246, 70},  {32, 99}, {-10, 130},
        {-11, 99}, {239, 99}, {247, 99}, {255, 99}, {-128, 99},
    };
    for (auto [code, status] : cases)
        EXPECT_EQ(ExitForResult(code), status) << code;
}

TEST(ExitStatus, NoTwoMeaningsForOneStatus) {
    const int fixed[] = {kExitSuccess,   kExitRefused,    kExitUsage,      kExitFile,
                         kExitNoModule,  kExitBusy,       kExitTestFailed, kExitStateUnknown,
                         kExitOtherCode, kExitInterrupted};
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
        EXPECT_LT(status, 126) << "code " << code << " would read as the shell's own status";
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
        EXPECT_TRUE(status < 126 || status == kExitInterrupted) << status;
    }
    // Every status from 128 up other than 130 (SIGINT) would be a signal death to a shell.
    for (int status = 126; status < 256; ++status) {
        int back = 0;
        EXPECT_FALSE(ResultForExit(status, back)) << status;
    }
}

} // namespace
} // namespace cli
