// The library against the virtual module as a real line (--realtime): the module takes the
// host's bytes at the baud rate through a 4096-byte queue that reports room late, and paces its
// own output. Downloads and burns at 9600 and 57600 must arrive whole; a module that stops
// reading mid-stream ends the write within the stated limit; the module's output keeps to its
// wire time.
#include "vmodule_process.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned int kAddress = 0xFFFFFFFF;
constexpr int kCom = 9;
constexpr int kImageBytes = 36864;    // the 4-bit image of a serial download
constexpr int kCodeBytes = 65792;     // what a serial burn always streams
constexpr int kFullImage = 256 * 288; // the 8-bit image a USB upload brings
constexpr int kTemplateBytes = 512;
constexpr int kMaxTemplateBytes = 2048;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Bytes Pattern(size_t count, unsigned seed) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<unsigned char>((i * 131 + seed * 17 + (i >> 9)) & 0xFF);
    return b;
}

// Bytes on the line for a stream of `length` bytes in packets of `size`: 11 bytes of frame
// around each packet.
double StreamBytes(int length, int size) {
    const int packets = (length + size - 1) / size;
    return length + 11.0 * packets;
}

std::string Field(const std::string &status, const std::string &key) {
    const auto at = status.find(" " + key + "=");
    if (at == std::string::npos)
        return {};
    const auto start = at + key.size() + 2;
    return status.substr(start, status.find(' ', start) - start);
}

std::string Fnv1a64(const Bytes &data) {
    unsigned long long hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : data) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", hash);
    return text;
}

class RealLine : public ::testing::TestWithParam<int> {
  protected:
    // A module at baudMultiple x 9600 with the same packet size as the host (128 bytes).
    void start(int baudMultiple) {
        VModuleProcess::Config config;
        config.extraArguments = {"--realtime", "--baud", std::to_string(baudMultiple)};
        module = std::make_unique<VModuleProcess>(config);
        module->exportTo(kCom);
        ASSERT_EQ(PSOpenDeviceEx(&serial, PS_DEVICE_SERIAL, kCom, baudMultiple, 2, 0), 0);
    }
    void TearDown() override {
        if (module && module->running())
            ::kill(module->pid(), SIGCONT);
        if (serial)
            PSCloseDeviceEx(serial);
    }
    std::unique_ptr<VModuleProcess> module;
    DeviceHandle serial = nullptr;
};

TEST_P(RealLine, ImageDownloadArrivesWhole) {
    start(GetParam());
    const Bytes image = Pattern(kImageBytes, 1);
    const auto started = Clock::now();
    ASSERT_EQ(PSDownImage(serial, kAddress, image.data(), kImageBytes), 0);
    // The module's image buffer, read over its USB side once the line has delivered the rest:
    // each serial byte holds two pixels, high nibble first.
    DeviceHandle usb = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&usb, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    Bytes expected(kFullImage);
    for (int i = 0; i < kImageBytes; ++i) {
        expected[2 * i] = image[i] & 0xF0;
        expected[2 * i + 1] = static_cast<unsigned char>((image[i] & 0x0F) << 4);
    }
    Bytes held(kFullImage);
    // The call returns once the last packet is queued; the line needs up to the stream's whole
    // wire time from the start to deliver it.
    const double wire = StreamBytes(kImageBytes, 128) * 11 / (GetParam() * 9600.0);
    const auto deadline = started + std::chrono::milliseconds(int(wire * 1000) + 15000);
    int length = 0;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(PSUpImage(usb, kAddress, held.data(), &length), 0);
    } while (held != expected && Clock::now() < deadline);
    PSCloseDeviceEx(usb);
    EXPECT_TRUE(held == expected) << "the module's image differs from the one sent";
}

// A program that closes the port right after a download (and exits) must not cut the stream:
// the next program's open flushes the line, and the module would never see the last packets.
TEST_P(RealLine, CloseRightAfterATemplateDownloadKeepsTheStream) {
    start(GetParam());
    const Bytes sent = Pattern(kTemplateBytes, 4);
    ASSERT_EQ(PSDownChar(serial, kAddress, 1, sent.data(), kTemplateBytes), 0);
    PSCloseDeviceEx(serial);
    serial = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&serial, PS_DEVICE_SERIAL, kCom, GetParam(), 2, 0), 0);
    Bytes back(kMaxTemplateBytes);
    int length = 0;
    ASSERT_EQ(PSUpChar(serial, kAddress, 1, back.data(), &length), 0);
    back.resize(static_cast<size_t>(length));
    EXPECT_TRUE(back == sent) << "the buffer holds " << length << " other bytes";
}

TEST_P(RealLine, BurnStreamsTheWholeCode) {
    start(GetParam());
    Bytes code = Pattern(kCodeBytes, 2);
    ASSERT_EQ(PSBurnCode(serial, kAddress, 0, code.data(), kCodeBytes), 0);
    const std::string status = module->control("status");
    EXPECT_EQ(Field(status, "burns"), "1") << status;
    EXPECT_EQ(Field(status, "firmware"), Fnv1a64(code)) << status; // code is left swapped
}

INSTANTIATE_TEST_SUITE_P(Bauds, RealLine, ::testing::Values(1, 6),
                         [](const auto &info) { return std::to_string(info.param * 9600); });

TEST(RealLineStop, ModuleThatStopsReadingEndsTheWriteAndTheNextCommandWorks) {
    VModuleProcess::Config config;
    config.extraArguments = {"--realtime"}; // 57600
    VModuleProcess module(config);
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 6, 2, 0), 0);
    const Bytes image = Pattern(kImageBytes, 3);
    Clock::time_point stoppedAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stoppedAt = Clock::now();
        ::kill(module.pid(), SIGSTOP);
    });
    const int result = PSDownImage(h, kAddress, image.data(), kImageBytes);
    stopper.join();
    const double waited = SecondsSince(stoppedAt);
    ::kill(module.pid(), SIGCONT);
    EXPECT_EQ(result, -1);
    // The limit: everything the host can have had unsent (the whole stream at most) at the
    // line's rate, plus 500 ms, plus slack for a loaded machine.
    const double limit = StreamBytes(kImageBytes, 128) * 11 / 57600 + 0.5;
    EXPECT_LT(waited, limit + 1.0);
    EXPECT_GT(waited, 0.5); // a whole limit (at least 1283 ms) since the line last had room
    int count = -1;
    EXPECT_EQ(PSTemplateNum(h, kAddress, &count), 0);
    EXPECT_EQ(count, 0);
    PSCloseDeviceEx(h);
}

// The module's paced output over a whole image upload keeps to the wire: between 1.00 and
// 1.01 of the wire time of every frame both ways (command, answer, 288 data packets).
TEST(RealLinePace, ImageUploadTakesItsWireTime) {
    VModuleProcess::Config config;
    config.extraArguments = {"--realtime"}; // 57600
    VModuleProcess module(config);
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 6, 2, 0), 0);
    Bytes image(kFullImage);
    int length = 0;
    const double wire = (12 + 12 + StreamBytes(kImageBytes, 128)) * 11 / 57600;
    const auto start = Clock::now();
    ASSERT_EQ(PSUpImage(h, kAddress, image.data(), &length), 0);
    const double ratio = SecondsSince(start) / wire;
    EXPECT_EQ(length, kImageBytes);
    EXPECT_GE(ratio, 1.00);
    EXPECT_LE(ratio, 1.01);
    PSCloseDeviceEx(h);
}

} // namespace
