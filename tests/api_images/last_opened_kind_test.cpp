// Through the shared library only: PSImgData2BMP takes the layout of the link kind that the most
// recent PSOpenDeviceEx asked for, and PSGetImgDataFromBMP that of a real serial handle.
#include "image_fixtures.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace image_tests {
namespace {

// A pseudo-terminal whose slave side is the serial port COM9 of the library.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            setenv("VANTOR_COM9", ptsname(master_), 1);
    }
    ~PseudoTerminal() {
        if (master_ >= 0)
            close(master_);
    }
    bool ok() const { return master_ >= 0 && getenv("VANTOR_COM9") != nullptr; }

  private:
    int master_ = -1;
};

constexpr int kSerial = 1;
constexpr int kUsb = 0;
constexpr int kPort = 9;
constexpr int kBaud57600 = 6;
constexpr int kNoSuchUsbModule = 1000;

// Opens a module of a kind: the serial one on the pseudo-terminal, a USB one that is not there.
// Either way the library remembers the kind that was asked for.
DeviceHandle Open(int kind) {
    DeviceHandle handle = nullptr;
    int result = PSOpenDeviceEx(&handle, kind, kPort, kBaud57600, 2, kNoSuchUsbModule);
    EXPECT_EQ(result == 0, kind == kSerial) << "open of kind " << kind << " gave " << result;
    return result == 0 ? handle : nullptr;
}

// True when the file holds the image expanded from the packed layout (first byte 3Ch -> 30h,
// C0h); false when it holds it as a full image (3Ch, 00h).
bool WrittenAsPacked(const std::string &path) {
    Bytes file = ReadFile(path);
    EXPECT_EQ(file.size(), kBmpBytes);
    const uint8_t *topLeft = file.data() + kHeaderBytes + (kHeight - 1) * kWidth;
    EXPECT_TRUE((topLeft[0] == 0x30 && topLeft[1] == 0xC0) ||
                (topLeft[0] == 0x3C && topLeft[1] == 0x00));
    return topLeft[0] == 0x30;
}

TEST(LastOpenedKind, SerialThenUsbThenSerialAgain) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    TempFolder folder;
    std::string path = folder.file("image.bmp");
    Bytes image(kFullBytes, 0);
    image[0] = 0x3C;

    DeviceHandle serial = Open(kSerial);
    ASSERT_NE(serial, nullptr);
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);
    EXPECT_TRUE(WrittenAsPacked(path)) << "after a serial open";

    // The serial handle stays open, yet the most recent open decides.
    Open(kUsb);
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);
    EXPECT_FALSE(WrittenAsPacked(path)) << "after a USB open";

    // The serial handle's own kind decides for PSGetImgDataFromBMP: the file's top-left pixels
    // 3Ch, 00h pack into 30h.
    Bytes loaded(kFullBytes, 0xEE);
    int length = 0;
    ASSERT_EQ(PSGetImgDataFromBMP(serial, path.c_str(), loaded.data(), &length), 0);
    EXPECT_EQ(length, int(kPackedBytes));
    EXPECT_EQ(loaded[0], 0x30);
    ASSERT_EQ(PSCloseDeviceEx(serial), 0);

    DeviceHandle again = Open(kSerial);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);
    EXPECT_TRUE(WrittenAsPacked(path)) << "after the serial module is opened again";
    PSCloseDeviceEx(again);
}

} // namespace
} // namespace image_tests
