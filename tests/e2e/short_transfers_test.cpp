// Block-link transfers that the virtual module cuts short or refuses: an upload that brings
// fewer bytes than the object, or none, is a failure (-2) and leaves no file behind; a download
// that the module refuses is a failure too (14, the module cannot receive the data), not a
// silent success that leaves the old buffer in place, nor a bulk status read as a module's
// code ("too light an image").
#include "vmodule_process.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kAddress = 0xFFFFFFFF;

struct Case {
    const char *name;
    const char *fault; // armed on the control socket just before the call
    // The call under test; returns its result. `folder` is the module's private folder.
    std::function<int(DeviceHandle, const std::string &folder)> call;
    int expected; // the result of the faulted call
};

constexpr int kShortUpload = PS_ERR_RECEIVE;
constexpr int kRefusedDownload = PS_CANNOT_RECEIVE_DATA;
constexpr int kFirstImageHalfFailed = PS_ERR_SEND; // as it always was for a USB image upload

int UpChar(DeviceHandle h, const std::string &) {
    std::vector<unsigned char> buffer(2048);
    int length = 0;
    return PSUpChar(h, kAddress, 1, buffer.data(), &length);
}

// The file must not exist afterwards: a failed upload writes nothing.
int UpCharToFile(DeviceHandle h, const std::string &folder) {
    const std::string path = folder + "/template.dat";
    std::filesystem::remove(path);
    const int r = PSUpChar2File(h, kAddress, 1, path.c_str());
    return r == 0 || std::filesystem::exists(path) ? 0 : r;
}

int UpImage(DeviceHandle h, const std::string &) {
    std::vector<unsigned char> image(73728);
    int length = 0;
    return PSUpImage(h, kAddress, image.data(), &length);
}

int ReadInfPage(DeviceHandle h, const std::string &) {
    std::vector<unsigned char> page(512);
    return PSReadInfPage(h, kAddress, page.data());
}

int DownChar(DeviceHandle h, const std::string &) {
    std::vector<unsigned char> data(512, 0x5A);
    return PSDownChar(h, kAddress, 2, data.data(), 512);
}

int DownImage(DeviceHandle h, const std::string &) {
    std::vector<unsigned char> image(73728, 0x80);
    return PSDownImage(h, kAddress, image.data(), 73728);
}

const Case kCases[] = {
    // One 128-byte packet of a 512-byte template.
    {"UpChar", "fault stall 1", UpChar, kShortUpload},
    {"UpCharToFile", "fault stall 1", UpCharToFile, kShortUpload},
    // 300 packets of 128 bytes: the first half whole, the second short.
    {"UpImageSecondHalf", "fault stall 300", UpImage, kShortUpload},
    {"UpImageFirstHalf", "fault stall 10", UpImage, kShortUpload},
    {"ReadInfPage", "fault stall 1", ReadInfPage, kShortUpload},
    // Refused transfer commands: the upload's read finds nothing, the download's block has
    // no taker.
    {"UpCharRefused", "fail 08 13", UpChar, kShortUpload},
    {"UpImageRefused", "fail 0A 15", UpImage, kFirstImageHalfFailed},
    {"ReadInfPageRefused", "fail 16 1", ReadInfPage, kShortUpload},
    {"DownCharRefused", "fail 09 1", DownChar, kRefusedDownload},
    {"DownImageRefused", "fail 0B 1", DownImage, kRefusedDownload},
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

enum class Link { Usb, UDisk };

void PrintTo(Link link, std::ostream *os) {
    *os << (link == Link::Usb ? "usb" : "udisk");
}

class ShortTransfers : public ::testing::TestWithParam<std::tuple<Link, Case>> {};

TEST_P(ShortTransfers, FailInsteadOfReportingSuccess) {
    const auto &[link, c] = GetParam();
    VModuleProcess::Config config;
    config.serial = false;
    config.usb = link == Link::Usb;
    config.udisk = link == Link::UDisk;
    VModuleProcess module(config);
    module.exportTo(9);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, link == Link::Usb ? PS_DEVICE_USB : PS_DEVICE_UDISK, 0, 6, 2, 0),
              0);
    // A template in buffer 1 and a captured image, so that every upload has something to send.
    ASSERT_EQ(module.control("place 3").rfind("ok", 0), 0u);
    ASSERT_EQ(PSGetImage(h, kAddress), 0);
    ASSERT_EQ(PSGenChar(h, kAddress, 1), 0);

    // Unfaulted, the call succeeds: the fault alone makes the difference.
    ASSERT_EQ(c.call(h, module.folder()), 0);
    ASSERT_EQ(module.control(c.fault).rfind("ok", 0), 0u);
    EXPECT_EQ(c.call(h, module.folder()), c.expected);
    // The link is still usable afterwards.
    int count = -1;
    EXPECT_EQ(PSTemplateNum(h, kAddress, &count), 0);
    EXPECT_EQ(c.call(h, module.folder()), 0);
    PSCloseDeviceEx(h);
}

INSTANTIATE_TEST_SUITE_P(BlockLinks, ShortTransfers,
                         ::testing::Combine(::testing::Values(Link::Usb, Link::UDisk),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == Link::Usb ? "Usb_"
                                                                                     : "UDisk_") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
