// The frame trace: one line a frame, password bytes masked.
#include "fixtures.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

using peers::Answer;

namespace {

using FrameTrace = SerialModule;
using BlockTrace = UsbModule;

// A trace file of this test process, removed again; lines() reads it.
struct TraceFile {
    explicit TraceFile(const char *name)
        : path("/tmp/vantor-" + std::string(name) + "-" + std::to_string(::getpid())) {
        std::remove(path.c_str());
        std::remove((path + ".1").c_str());
        ::setenv("VANTOR_TRACE", path.c_str(), 1);
    }
    ~TraceFile() {
        ::unsetenv("VANTOR_TRACE");
        ::unsetenv("VANTOR_TRACE_LIMIT");
        std::remove(path.c_str());
        std::remove((path + ".1").c_str());
    }
    static std::vector<std::string> lines(const std::string &file) {
        std::ifstream in(file);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }
    // The line's text after its time ("< serial noise 3 55 AA 55").
    static std::string event(const std::string &line) {
        return line.size() > 16 ? line.substr(16) : std::string();
    }
    std::string path;
};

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

// Noise before the start code and a receive that runs out are lines of their own; the time
// carries microseconds.
TEST_F(FrameTrace, WritesNoiseAndTimeouts) {
    TraceFile trace("trace-events");
    answerAll(peers::Concat({{0x55, 0xAA, 0xEF}, Answer(0, {0x00, 0x05})}));
    int count = 0;
    EXPECT_EQ(PSTemplateNum(handle, kAnyAddress, &count), 0);
    answerAll({});
    const unsigned char password[4] = {1, 2, 3, 4};
    EXPECT_NE(PSVfyPwd(handle, kAnyAddress, password), 0);
    const std::vector<std::string> lines = TraceFile::lines(trace.path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].size() > 15 ? lines[0][15] : 'x', ' ') << lines[0]; // HH:MM:SS.uuuuuu
    EXPECT_EQ(TraceFile::event(lines[1]), "< serial noise 3 55 AA EF");
    EXPECT_EQ(TraceFile::event(lines[2]), "< serial EF 01 FF FF FF FF 07 00 05 00 00 05 00 11");
    EXPECT_NE(lines[3].find("> serial EF 01 FF FF FF FF 01 00 07 13 ** ** ** ** ** **"),
              std::string::npos);
    EXPECT_EQ(TraceFile::event(lines[4]), "< serial timeout 1000");
}

// On USB the control steps and bulk transfers are lines too, with the lengths asked for and
// moved and the head of their bytes.
TEST_F(BlockTrace, WritesControlStepsAndBulkTransfers) {
    TraceFile trace("trace-usb");
    answerAll({Answer(0, {0x00, 0x05})});
    int count = 0;
    EXPECT_EQ(PSTemplateNum(handle, kAnyAddress, &count), 0);
    const std::vector<std::string> lines = TraceFile::lines(trace.path);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(TraceFile::event(lines[0]), "> usb EF 01 FF FF FF FF 01 00 03 1D 00 21");
    EXPECT_EQ(TraceFile::event(lines[1]), "> usb control 0 12 ok");
    EXPECT_EQ(TraceFile::event(lines[2]),
              "> usb bulk 12 12 ok 1 EF 01 FF FF FF FF 01 00 03 1D 00 21");
    EXPECT_EQ(TraceFile::event(lines[3]).rfind("> usb control 1 ", 0), 0u) << lines[3];
    EXPECT_NE(TraceFile::event(lines[4]).find(" 14 ok 1 EF 01 FF FF FF FF 07 00 05 00 00 05 00 11"),
              std::string::npos)
        << lines[4];
    EXPECT_EQ(TraceFile::event(lines[5]), "< usb EF 01 FF FF FF FF 07 00 05 00 00 05 00 11");
}

// With VANTOR_TRACE_LIMIT the trace is rotated before it would grow past the limit: whole lines
// in both files, the newest in the file of the name.
TEST_F(FrameTrace, RotatesAtTheLimit) {
    TraceFile trace("trace-limit");
    constexpr long kLimit = 300;
    ::setenv("VANTOR_TRACE_LIMIT", std::to_string(kLimit).c_str(), 1);
    answerAll(Answer(0, {0x00, 0x05}));
    int count = 0;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(PSTemplateNum(handle, kAnyAddress, &count), 0);
    for (const std::string &file : {trace.path, trace.path + ".1"}) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        ASSERT_TRUE(in.good()) << file;
        EXPECT_LE(static_cast<long>(in.tellg()), kLimit) << file;
        for (const std::string &line : TraceFile::lines(file))
            EXPECT_TRUE(line.find("> serial EF 01") == 16 || line.find("< serial EF 01") == 16)
                << line;
    }
    const std::vector<std::string> newest = TraceFile::lines(trace.path);
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(TraceFile::event(newest.back()),
              "< serial EF 01 FF FF FF FF 07 00 05 00 00 05 00 11");
}

} // namespace
