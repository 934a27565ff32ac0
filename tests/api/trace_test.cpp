// The frame trace: one line a frame, password bytes masked.
#include "fixtures.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

using peers::Answer;

namespace {

using FrameTrace = SerialModule;

TEST_F(FrameTrace, WritesEveryFrameAndHidesThePassword) {
    const std::string path = "/tmp/vantor-trace-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    ::setenv("VANTOR_TRACE", path.c_str(), 1);
    answerAll(Answer(0, {0x00, 0x05}));
    const unsigned char password[4] = {0x71, 0x9E, 0x3C, 0x5A};
    EXPECT_EQ(PSVfyPwd(handle, kAnyAddress, password), 0);
    int count = 0;
    EXPECT_EQ(PSTemplateNum(handle, kAnyAddress, &count), 0);
    ::unsetenv("VANTOR_TRACE");

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("> serial EF 01 FF FF FF FF 01 00 07 13 ** ** ** ** ** **"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("< serial EF 01 FF FF FF FF 07 00 05 00 00 05"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("> serial EF 01 FF FF FF FF 01 00 03 1D 00 21"), std::string::npos)
        << lines[2];
    for (const std::string &line : lines)
        EXPECT_EQ(line.find("71 9E 3C 5A"), std::string::npos) << line;
}

} // namespace
