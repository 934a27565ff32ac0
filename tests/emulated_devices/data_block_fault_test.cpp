// Faults inside a data block: the image upload (PSUpImage: the command, its answer, then two
// reads of 36,864 bytes) with a fault on the image reads only, over the real libusb or SG_IO
// channel. A retried read must still bring the whole image; a read that keeps failing or comes
// short must fail the upload.
#include "module_on_both_links.h"

#include <algorithm>
#include <functional>

namespace emulated {
namespace {

constexpr size_t kImageHalf = 36864;

struct BlockFaultCase {
    const char *name;
    LinkUnderTest link;
    std::function<void(UsbModuleDevice &, SgModuleDevice &)> arm;
    int result;
};

void PrintTo(const BlockFaultCase &c, std::ostream *out) {
    *out << c.name;
}

const BlockFaultCase kCases[] = {
    {"UsbImageReadStallsOnce", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallBulkIn(1, kImageHalf); }, 0},
    {"UsbImageReadStalls12Times", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.stallBulkIn(12, kImageHalf); }, -1},
    {"UsbImageReadComesShort", LinkUnderTest::Usb,
     [](UsbModuleDevice &usb, SgModuleDevice &) { usb.shortenBulkIn(1000, 1, kImageHalf); }, -2},
    {"UdiskImageReadCheckConditionOnce", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) {
         udisk.failDataIn(SgFault::CheckCondition, 1, kImageHalf);
     },
     0},
    {"UdiskImageReadCheckCondition12Times", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) {
         udisk.failDataIn(SgFault::CheckCondition, 12, kImageHalf);
     },
     -1},
    {"UdiskImageReadComesShort", LinkUnderTest::UDisk,
     [](UsbModuleDevice &, SgModuleDevice &udisk) {
         udisk.failDataIn(SgFault::ShortAnswer, 1, kImageHalf);
     },
     -2},
};

class DataBlockFault : public ModuleOnBothLinks,
                       public ::testing::WithParamInterface<BlockFaultCase> {};

TEST_P(DataBlockFault, DuringTheImageUpload) {
    const BlockFaultCase &c = GetParam();
    DeviceHandle h = open(c.link);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(module().controlOk("place 1"));
    ASSERT_EQ(PSGetImage(h, kAddress), 0);
    c.arm(*usb, *udisk);
    std::vector<unsigned char> image(73728);
    int length = 0;
    EXPECT_EQ(PSUpImage(h, kAddress, image.data(), &length), c.result);
    if (c.result == 0) {
        // The whole image, the lower half too: not one flat grey, and not left zero.
        EXPECT_NE(std::count(image.begin(), image.end(), image[100]), 73728);
        EXPECT_NE(std::count(image.begin() + kImageHalf, image.end(), 0), 36864);
    }
    // The link stays usable after the failed upload.
    EXPECT_EQ(PSGetImage(h, kAddress), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DataBlockFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BlockFaultCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace emulated
