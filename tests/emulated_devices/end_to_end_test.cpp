// The library's real channels end to end: libusb and usbfs ioctls for the USB module, SG_IO for
// the UDisk module, both forwarding to one virtual module, so that what one link stores the
// other finds.
#include "module_on_both_links.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace emulated {
namespace {

class EndToEnd : public ModuleOnBothLinks, public ::testing::WithParamInterface<LinkUnderTest> {
  protected:
    void SetUp() override {
        ModuleOnBothLinks::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        handle = open(GetParam());
        ASSERT_NE(handle, nullptr);
    }
    DeviceHandle handle = nullptr;
};

// Two presses of `finger` merged and stored at `page`.
void Enroll(VModuleRunner &module, DeviceHandle h, int finger, int page) {
    for (int buffer = 1; buffer <= 2; ++buffer) {
        ASSERT_TRUE(module.controlOk("place " + std::to_string(finger)));
        ASSERT_EQ(PSGetImage(h, kAddress), 0);
        ASSERT_EQ(PSGenChar(h, kAddress, buffer), 0);
        ASSERT_TRUE(module.controlOk("lift"));
    }
    ASSERT_EQ(PSRegModule(h, kAddress), 0);
    ASSERT_EQ(PSStoreChar(h, kAddress, 1, page), 0);
}

TEST_P(EndToEnd, CaptureAndWholeImage) {
    EXPECT_EQ(PSGetImage(handle, kAddress), 2); // no finger on the sensor
    ASSERT_TRUE(module().controlOk("place 1"));
    ASSERT_EQ(PSGetImage(handle, kAddress), 0);
    std::vector<unsigned char> image(73728);
    int length = 0;
    ASSERT_EQ(PSUpImage(handle, kAddress, image.data(), &length), 0);
    EXPECT_EQ(length, 73728);
    // A real image: not one flat grey.
    EXPECT_NE(std::count(image.begin(), image.end(), image[length / 2]), length);

    if (GetParam() == LinkUnderTest::Usb) {
        EXPECT_TRUE(usb->claimed());
        const auto blocks = usb->controlBlocks();
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back().flag, 1);
        EXPECT_EQ(blocks.back().length, 73728u & 0xFFFF); // the low 16 bits travel
        const auto frames = usb->commandFrames();
        ASSERT_GE(frames.size(), 4u);
        EXPECT_EQ(frames.front()[9], 0x13); // the password check came first
        EXPECT_EQ(frames.back()[9], 0x0A);  // then the upload command
    } else {
        // The image comes as two data-in commands of 36,864 bytes.
        const auto cdbs = udisk->commandBlocks();
        ASSERT_GE(cdbs.size(), 2u);
        const std::vector<uint8_t> half = {0xEF, 0x02, 0x00, 0x00, 0x90, 0x00, 0, 0, 0, 0};
        EXPECT_EQ(cdbs[cdbs.size() - 1], half);
        EXPECT_EQ(cdbs[cdbs.size() - 2], half);
    }
}

// An image goes down in four blocks of 18,432 bytes and comes back up. The download takes the
// rows bottom first (as PSGetImgDataFromBMP gives them); the upload brings them top first.
TEST_P(EndToEnd, ImageDownAndUpAgain) {
    std::vector<unsigned char> image(73728);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>((i / 256 + i % 256) & 0xFF);
    ASSERT_EQ(PSDownImage(handle, kAddress, image.data(), static_cast<int>(image.size())), 0);
    std::vector<unsigned char> back(73728);
    int length = 0;
    ASSERT_EQ(PSUpImage(handle, kAddress, back.data(), &length), 0);
    ASSERT_EQ(length, 73728);
    std::vector<unsigned char> flipped(73728);
    for (int row = 0; row < 288; ++row)
        std::copy_n(image.begin() + (287 - row) * 256, 256, flipped.begin() + row * 256);
    EXPECT_TRUE(back == flipped);
    if (GetParam() == LinkUnderTest::Usb) {
        EXPECT_EQ(usb->dataBlockWrites(), std::vector<size_t>(4, 18432));
    } else {
        const std::vector<uint8_t> quarter = {0xEF, 0x01, 0x00, 0x00, 0x48, 0x00, 0, 0, 0, 0};
        const auto cdbs = udisk->commandBlocks();
        EXPECT_EQ(std::count(cdbs.begin(), cdbs.end(), quarter), 4);
    }
}

// A template goes up from buffer 1, down into buffer 2, and the two match.
TEST_P(EndToEnd, TemplateUpAndDownAgain) {
    ASSERT_TRUE(module().controlOk("place 4"));
    ASSERT_EQ(PSGetImage(handle, kAddress), 0);
    ASSERT_EQ(PSGenChar(handle, kAddress, 1), 0);
    std::vector<unsigned char> character(2048);
    int length = 0;
    ASSERT_EQ(PSUpChar(handle, kAddress, 1, character.data(), &length), 0);
    ASSERT_GT(length, 0);
    ASSERT_EQ(PSDownChar(handle, kAddress, 2, character.data(), length), 0);
    int score = 0;
    EXPECT_EQ(PSMatch(handle, kAddress, &score), 0);
    EXPECT_GT(score, 0);
}

TEST_P(EndToEnd, NotepadAndInformationPage) {
    unsigned char written[32];
    for (int i = 0; i < 32; ++i)
        written[i] = static_cast<unsigned char>(0xA0 + i);
    ASSERT_EQ(PSWriteInfo(handle, kAddress, 5, written), 0);
    unsigned char read[32] = {};
    ASSERT_EQ(PSReadInfo(handle, kAddress, 5, read), 0);
    EXPECT_EQ(std::memcmp(read, written, sizeof read), 0);

    unsigned char page[512] = {};
    ASSERT_EQ(PSReadInfPage(handle, kAddress, page), 0);
    EXPECT_NE(std::count(page, page + 512, 0), 512); // the module's information, not zeros
}

TEST_P(EndToEnd, BurnCode) {
    std::vector<unsigned char> code(4096);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(PSBurnCode(handle, kAddress, 0, code.data(), static_cast<int>(code.size())), 0);
    EXPECT_NE(module().control("status").find("burns=1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RealChannels, EndToEnd,
                         ::testing::Values(LinkUnderTest::Usb, LinkUnderTest::UDisk), LinkName);

class AcrossLinks : public ModuleOnBothLinks {};

TEST_F(AcrossLinks, EnrollOverUsbAndSearchOverUdisk) {
    DeviceHandle overUsb = open(LinkUnderTest::Usb);
    ASSERT_NE(overUsb, nullptr);
    Enroll(module(), overUsb, 3, 17);
    close(overUsb);

    DeviceHandle overUdisk = open(LinkUnderTest::UDisk);
    ASSERT_NE(overUdisk, nullptr);
    ASSERT_TRUE(module().controlOk("place 3"));
    ASSERT_EQ(PSGetImage(overUdisk, kAddress), 0);
    ASSERT_EQ(PSGenChar(overUdisk, kAddress, 1), 0);
    int page = -1, score = -1;
    ASSERT_EQ(PSSearch(overUdisk, kAddress, 1, 0, 1000, &page, &score), 0);
    EXPECT_EQ(page, 17);
    EXPECT_GT(score, 0);
    EXPECT_FALSE(udisk->frames().empty());
}

} // namespace
} // namespace emulated
