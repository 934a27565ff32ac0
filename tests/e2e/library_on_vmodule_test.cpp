// The library against the virtual module running as its own process: serial at 57600 over a
// pseudo-terminal and virtual USB over its socket.
#include "vmodule_process.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Drives the library's C functions against a virtual module in a separate process, so that each
// call crosses a real link. A test starts a VModuleProcess, exports it under the port number,
// opens a handle and then places and lifts fingers through the control channel while the library
// captures. The OnVModule tests run once per link. The state tests start a second process on the
// same state file to see what was kept.
constexpr unsigned int kAddress = 0xFFFFFFFF;
// The module is exported under this number and the serial open uses it again, so the two must
// agree.
constexpr int kCom = 7;
// The setting is a 32-bit number, and its bytes stand here lowest first.
const unsigned char kPassword[4] = {0x71, 0x9E, 0x3C, 0x5A}; // the setting 5A3C9E71

enum class Link { Serial, Usb };

// Opens the module over one link, like the program does: serial at 57600 with 128-byte packets.
DeviceHandle Open(Link link) {
    DeviceHandle h = nullptr;
    // 6 is the multiple of 9600 that gives 57600, and 2 is the packet size code for 128 bytes. The
    // USB open passes the same two values but no port number.
    int r = link == Link::Serial ? PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 6, 2, 0)
                                 : PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0);
    return r == 0 ? h : nullptr;
}

// Two presses of `finger` into buffers 1 and 2, merged and stored at `page`.
void Enroll(VModuleProcess &module, DeviceHandle h, int finger, int page) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. The finger is lifted
    // after each capture so that the second press is a new one.
    for (int buffer = 1; buffer <= 2; ++buffer) {
        ASSERT_EQ(module.control("place " + std::to_string(finger)).rfind("ok", 0), 0u);
        ASSERT_EQ(PSGetImage(h, kAddress), 0);
        ASSERT_EQ(PSGenChar(h, kAddress, buffer), 0);
        module.control("lift");
    }
    // The merge needs both buffers filled. The result is then stored from buffer 1.
    ASSERT_EQ(PSRegModule(h, kAddress), 0);
    ASSERT_EQ(PSStoreChar(h, kAddress, 1, page), 0);
}

// Captures `finger` into buffer 1 and searches the whole library.
int Search(VModuleProcess &module, DeviceHandle h, int finger, int *page, int *score) {
    // This overwrites buffer 1. The checks are EXPECT because the function returns a value, and
    // the search result is left to the caller: 0 for a match, 9 for none.
    module.control("place " + std::to_string(finger));
    EXPECT_EQ(PSGetImage(h, kAddress), 0);
    EXPECT_EQ(PSGenChar(h, kAddress, 1), 0);
    module.control("lift");
    return PSSearch(h, kAddress, 1, 0, 1000, page, score);
}

class OnVModule : public ::testing::TestWithParam<Link> {
  protected:
    void SetUp() override {
        // The process has to run and be exported before Open can reach it.
        module = std::make_unique<VModuleProcess>(VModuleProcess::Config{});
        module->exportTo(kCom);
        handle = Open(GetParam());
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when the handle may still be null. The handle
        // is closed here while the module is alive, since the member is destroyed later.
        if (handle)
            PSCloseDeviceEx(handle);
    }
    std::unique_ptr<VModuleProcess> module;
    DeviceHandle handle = nullptr;
};

TEST_P(OnVModule, CaptureUploadEnrollAndSearch) {
    ASSERT_EQ(PSVfyPwd(handle, kAddress, kPassword), 0);
    EXPECT_EQ(PSGetImage(handle, kAddress), 2); // no finger yet

    module->control("place 1");
    ASSERT_EQ(PSGetImage(handle, kAddress), 0);
    std::vector<unsigned char> image(73728);
    int length = 0;
    ASSERT_EQ(PSUpImage(handle, kAddress, image.data(), &length), 0);
    // Over serial the image has half as many bytes, two 4-bit pixels in each: 36864 * 2 = 73728.
    // The buffer is sized for the larger USB form.
    EXPECT_EQ(length, GetParam() == Link::Serial ? 36864 : 73728);
    // A real image: not one flat grey.
    EXPECT_NE(std::count(image.begin(), image.begin() + length, image[length / 2]), length);
    module->control("lift");

    Enroll(*module, handle, 1, 5);
    int page = -1, score = -1;
    EXPECT_EQ(Search(*module, handle, 1, &page, &score), 0);
    EXPECT_EQ(page, 5);
    EXPECT_GE(score, 50);
    // Finger 2 was never enrolled, so the search must end with 9.
    EXPECT_EQ(Search(*module, handle, 2, &page, &score), 9);

    int count = -1;
    EXPECT_EQ(PSTemplateNum(handle, kAddress, &count), 0);
    EXPECT_EQ(count, 1);
    unsigned char index[32] = {};
    EXPECT_EQ(PSReadIndexTable(handle, kAddress, 0, index), 0);
    // Each page has one bit, lowest first, so page 5 is 1 << 5 = 0x20 in the first byte.
    EXPECT_EQ(index[0], 0x20); // page 5
}

TEST_P(OnVModule, TemplateAndImageRoundTrips) {
    Enroll(*module, handle, 3, 0);
    unsigned char stored[2048] = {};
    int length = 0;
    // The template goes from page 0 to buffer 2, up to the host, down into buffer 1 and into page
    // 9. Using two buffers shows that buffer 1 was really filled by the download.
    ASSERT_EQ(PSLoadChar(handle, kAddress, 2, 0), 0);
    ASSERT_EQ(PSUpChar(handle, kAddress, 2, stored, &length), 0);
    EXPECT_GE(length, 512);
    ASSERT_EQ(PSDownChar(handle, kAddress, 1, stored, length), 0);
    ASSERT_EQ(PSStoreChar(handle, kAddress, 1, 9), 0);
    int page = -1, score = -1;
    EXPECT_EQ(Search(*module, handle, 3, &page, &score), 0);
    // Both pages now hold the same template, so either one is a correct answer.
    EXPECT_TRUE(page == 0 || page == 9) << page;

    unsigned char notes[32], back[32] = {};
    for (int i = 0; i < 32; ++i)
        notes[i] = static_cast<unsigned char>(i * 5 + 1);
    ASSERT_EQ(PSWriteInfo(handle, kAddress, 15, notes), 0);
    ASSERT_EQ(PSReadInfo(handle, kAddress, 15, back), 0);
    EXPECT_EQ(std::memcmp(notes, back, 32), 0);

    unsigned char info[512] = {};
    ASSERT_EQ(PSReadInfPage(handle, kAddress, info), 0);
    EXPECT_EQ(info[4] << 8 | info[5], 1000); // library size
}

INSTANTIATE_TEST_SUITE_P(Links, OnVModule, ::testing::Values(Link::Serial, Link::Usb),
                         [](const auto &info) {
                             // The name becomes part of the test name, so a failure tells which
                             // link it was on.
                             return info.param == Link::Serial ? "Serial" : "Usb";
                         });

TEST(OnVModuleState, TemplateAndNotepadSurviveARestart) {
    // The process id keeps test runs at the same time apart. The file is removed first, since an
    // old one with the same name would be loaded as state.
    const std::string state =
        (std::filesystem::temp_directory_path() / ("vantor-state-" + std::to_string(::getpid())))
            .string();
    std::filesystem::remove(state);
    unsigned char notes[32];
    for (int i = 0; i < 32; ++i)
        notes[i] = static_cast<unsigned char>(0xA0 + i);
    {
        // The first two settings switch on the link that the test opens, here serial. The block
        // ends this process before the next one starts on the same file.
        VModuleProcess module({true, false, {}, state});
        module.exportTo(kCom);
        DeviceHandle h = Open(Link::Serial);
        ASSERT_NE(h, nullptr);
        Enroll(module, h, 4, 12);
        ASSERT_EQ(PSWriteInfo(h, kAddress, 2, notes), 0);
        PSCloseDeviceEx(h);
    }
    VModuleProcess module({true, false, {}, state});
    module.exportTo(kCom);
    DeviceHandle h = Open(Link::Serial);
    ASSERT_NE(h, nullptr);
    unsigned char back[32] = {};
    EXPECT_EQ(PSReadInfo(h, kAddress, 2, back), 0);
    EXPECT_EQ(std::memcmp(notes, back, 32), 0);
    int page = -1, score = -1;
    // The finger is captured anew, so a match on page 12 shows that the stored template itself
    // survived and not just its place.
    EXPECT_EQ(Search(module, h, 4, &page, &score), 0);
    EXPECT_EQ(page, 12);
    PSCloseDeviceEx(h);
    std::filesystem::remove(state);
}

TEST(OnVModuleState, StateFileLoadsAfterAKillDuringStores) {
    const std::string state =
        (std::filesystem::temp_directory_path() / ("vantor-kill-" + std::to_string(::getpid())))
            .string();
    std::filesystem::remove(state);
    int stored = 0;
    {
        VModuleProcess module({false, true, {}, state});
        module.exportTo(kCom);
        DeviceHandle h = Open(Link::Usb);
        ASSERT_NE(h, nullptr);
        Enroll(module, h, 6, 0);
        // Buffer 1 still holds the merged template from Enroll, so it can be stored again and
        // again without a new capture. Pages 1 to 19 are sent before the kill, and the later
        // stores are expected to fail, so their results are counted and not asserted.
        for (int page = 1; page < 40; ++page) {
            if (page == 20)
                module.stop(true); // killed in the middle of the burst
            if (PSStoreChar(h, kAddress, 1, page) == 0)
                ++stored;
        }
        PSCloseDeviceEx(h);
    }
    VModuleProcess module({false, true, {}, state});
    module.exportTo(kCom);
    DeviceHandle h = Open(Link::Usb);
    ASSERT_NE(h, nullptr);
    int count = -1;
    ASSERT_EQ(PSTemplateNum(h, kAddress, &count), 0);
    // Every store that was answered is kept; an unanswered one may or may not be.
    EXPECT_GE(count, 1 + stored);
    // Page 0 from Enroll is the extra 1. With 19 answered stores the count must be 20, or 21 if
    // one more was saved without an answer.
    EXPECT_LE(count, 1 + stored + 1);
    PSCloseDeviceEx(h);
    std::filesystem::remove(state);
}

TEST(OnVModuleBaud, ModuleAt19200DoesNotAnswerAHostAt57600) {
    // The module runs at 2 * 9600 = 19200.
    VModuleProcess module({true, false, {"--baud", "2"}, ""});
    module.exportTo(kCom);
    DeviceHandle h = nullptr;
    // Opening succeeds in spite of the wrong speed. The mismatch shows up with the first command,
    // which gets no answer and returns -2.
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 6, 2, 0), 0);
    EXPECT_EQ(PSVfyPwd(h, kAddress, kPassword), -2);
    PSCloseDeviceEx(h);
    // The port is closed and opened again at the module's speed. The same command now succeeds, so
    // the speed alone was the cause.
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, kCom, 2, 2, 0), 0);
    EXPECT_EQ(PSVfyPwd(h, kAddress, kPassword), 0);
    PSCloseDeviceEx(h);
}

} // namespace
