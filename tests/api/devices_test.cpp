// Opening, closing and counting modules.
#include "fixtures.h"

#include "core/library_state.h"
#include "links/sg_port_path.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(SerialOpen, PortNumbersOutsideOneToSixteenFail) {
    // Both numbers get a live pseudo-terminal, so a refusal can only come from the range check on
    // the number, not from a missing device.
    peers::PtyPeer peer0(0), peer17(17);
    DeviceHandle h = nullptr;
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, 0, 6, 2, 0), 0);
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, 17, 6, 2, 0), 0);
    // A refused open leaves the caller's handle as it was.
    EXPECT_EQ(h, nullptr);
}

TEST(SerialOpen, LineRunsAtTheBaudWithEightDataBitsTwoStopBitsNoParity) {
    peers::PtyPeer peer(10);
    DeviceHandle h = nullptr;
    // The baud argument is a multiple of 9600: 12 * 9600 = 115200.
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, 10, 12, 2, 0), 0);
    // Read through the descriptor the peer itself keeps on the slave. Terminal settings belong to
    // the device, not to a descriptor, so this shows what the library set through its own.
    termios line = peer.slaveSettings();
    EXPECT_EQ(cfgetospeed(&line), B115200);
    EXPECT_EQ(cfgetispeed(&line), B115200);
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    EXPECT_FALSE(line.c_cflag & PARENB);
    EXPECT_FALSE(line.c_lflag & (ICANON | ECHO)); // raw bytes, no line editing
    PSCloseDeviceEx(h);
}

TEST(SerialOpen, PortIsHeldExclusivelyUntilClosed) {
    peers::PtyPeer peer(4);
    DeviceHandle first = nullptr, second = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&first, PS_DEVICE_SERIAL, 4, 6, 2, 0), 0);
    // The same process is refused too: the hold belongs to the first open, not to the process.
    EXPECT_NE(PSOpenDeviceEx(&second, PS_DEVICE_SERIAL, 4, 6, 2, 0), 0);
    PSCloseDeviceEx(first);
    ASSERT_EQ(PSOpenDeviceEx(&second, PS_DEVICE_SERIAL, 4, 6, 2, 0), 0);
    PSCloseDeviceEx(second);
}

TEST(SerialOpen, MissingPortAndUnknownKindFail) {
    ::setenv("VANTOR_COM5", "/nonexistent/tty", 1);
    DeviceHandle h = nullptr;
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, 5, 6, 2, 0), 0);
    // Kind 3 is none of the known device kinds.
    EXPECT_NE(PSOpenDeviceEx(&h, 3, 1, 6, 2, 0), 0);
    EXPECT_NE(PSOpenDeviceEx(nullptr, PS_DEVICE_SERIAL, 5, 6, 2, 0), 0);
    ::unsetenv("VANTOR_COM5");
    EXPECT_EQ(h, nullptr);
}

TEST(SerialOpen, PacketSizeCodeSetsTheHandlesPacketSize) {
    peers::PtyPeer peer(6);
    // Codes 0 to 3 give 32 << code, so code 3 gives 32 << 3 = 256. Codes outside that range, here
    // 7 and -1, fall back to 128.
    const std::pair<int, int> cases[] = {{2, 128}, {7, 128}, {-1, 128}, {0, 32}, {1, 64}, {3, 256}};
    for (auto [code, size] : cases) {
        DeviceHandle h = nullptr;
        ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, 6, 6, code, 0), 0);
        EXPECT_EQ(vantor::LinkOf(h)->packetSize, size) << code;
        // The port is held exclusively, so without this close the next round's open would fail.
        PSCloseDeviceEx(h);
    }
}

TEST(UsbOpen, CountsAndIndexes) {
    ::unsetenv("VANTOR_VIRTUAL_USB");
    ::unsetenv("VANTOR_USB_IDS");
    // Starts at -1 so that a count of 0 proves the call wrote its result.
    int count = -1;
    EXPECT_EQ(PSGetUSBDevNum(&count), 0);
    EXPECT_EQ(count, 0);
    DeviceHandle h = nullptr;
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_USB, 1, 6, 2, 0), 0);

    // The peer names its socket in VANTOR_VIRTUAL_USB, which makes one module appear.
    peers::SocketPeer peer;
    EXPECT_EQ(PSGetUSBDevNum(&count), 0);
    EXPECT_EQ(count, 1);
    // The last argument is a zero-based module index, so with one module 1 is already past the end
    // and 0 is the module.
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_USB, 1, 6, 2, 1), 0);
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_USB, 1, 6, 2, 0), 0);
    PSCloseDeviceEx(h);

    ::setenv("VANTOR_VIRTUAL_USB", (peer.path() + "::/nowhere/else.sock").c_str(), 1);
    // The list is split at colons and the empty entry between the two is skipped, giving 2 and not
    // 3. Counting does not connect, so the socket that does not exist counts as well.
    EXPECT_EQ(PSGetUSBDevNum(&count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_USB, 1, 6, 2, 1), 0); // nothing listens there
}

TEST(UDiskOpen, CountsItsOwnModules) {
    // Both kinds are present at once, so a count of 1 shows that the USB module is not counted as
    // a UDisk one.
    peers::SocketPeer usb(false), udisk(true);
    int count = -1;
    EXPECT_EQ(PSGetUDiskNum(&count), 0);
    EXPECT_EQ(count, 1);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_UDISK, 1, 6, 2, 0), 0);
    EXPECT_EQ(vantor::LinkOf(h)->kind, vantor::LinkKind::UDisk);
    PSCloseDeviceEx(h);
    EXPECT_EQ(PSGetUDiskNum(nullptr), -4);
}

TEST(PortPath, VirtualModulesAreNamedByTheirSocket) {
    peers::SocketPeer usb(false), udisk(true);
    char path[256] = "";
    // Without a handle, the kind and the zero-based index select the module.
    ASSERT_EQ(PSGetPortPath(nullptr, PS_DEVICE_USB, 0, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), usb.path());
    ASSERT_EQ(PSGetPortPath(nullptr, PS_DEVICE_UDISK, 0, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), udisk.path());
    // Index 1 is past the single UDisk module, and a serial kind has no path to look up this way.
    EXPECT_EQ(PSGetPortPath(nullptr, PS_DEVICE_UDISK, 1, path, sizeof path), -4);
    EXPECT_EQ(PSGetPortPath(nullptr, PS_DEVICE_SERIAL, 0, path, sizeof path), -4);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_USB, 1, 6, 2, 0), 0);
    // Spoils the old text, so that the comparison below passes only if the call writes the path
    // again.
    path[0] = 'x';
    // With a handle the path comes from the open module, and the -1 kind and index are not used.
    ASSERT_EQ(PSGetPortPath(h, -1, -1, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), usb.path());
    EXPECT_EQ(PSGetPortPath(h, -1, -1, path, static_cast<int>(usb.path().size())), -4)
        << "one byte short of the terminating NUL";
    EXPECT_EQ(PSGetPortPath(h, -1, -1, nullptr, 10), -4);
    PSCloseDeviceEx(h);
}

// The deepest path component that names a USB device wins: 1-1.4 is chosen over its parent 1-1,
// and the interface 1-1.4:1.0 is not taken for a device. Malformed names such as 1-1.x and 1-, or
// a path with no USB part, give an empty string.
TEST(PortPath, UsbDeviceOfASysfsPath) {
    const std::pair<const char *, const char *> cases[] = {
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4/1-1.4:1.0/host3/target3:0:0/"
         "3:0:0:0",
         "1-1.4"},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-3/2-3:1.0/host0/target0:0:0/0:0:0:0", "2-3"},
        {"/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", ""},
        {"/sys/devices/usb1/1-1.x/1-", ""},
        {"", ""},
    };
    for (auto [resolved, port] : cases)
        EXPECT_EQ(vantor::UsbPortOfDevicePath(resolved), port) << resolved;
}

TEST(LastOpenedKind, FollowsEveryOpenWhateverItsOutcome) {
    DeviceHandle h = nullptr;
    ::unsetenv("VANTOR_VIRTUAL_USB");
    // Port 0 is out of range, so this open fails, yet the kind is still recorded. The results of
    // the three opens are ignored because only the recorded kind matters here.
    PSOpenDeviceEx(&h, PS_DEVICE_SERIAL, 0, 6, 2, 0);
    EXPECT_EQ(vantor::ImageLayoutKind(), vantor::LinkKind::Serial);
    PSOpenDeviceEx(&h, PS_DEVICE_USB, 1, 6, 2, 0);
    EXPECT_EQ(vantor::ImageLayoutKind(), vantor::LinkKind::Usb);
    PSOpenDeviceEx(&h, PS_DEVICE_UDISK, 1, 6, 2, 0);
    EXPECT_EQ(vantor::ImageLayoutKind(), vantor::LinkKind::UDisk);
}

// A USB image uploaded after a serial module was opened is still written in the full layout.
TEST(ImageLayout, FollowsTheLatestUploadAfterAnotherOpen) {
    peers::SocketPeer usb;
    // 256 pixels by 288 rows, one byte a pixel. Row numbers above 255 wrap, so row 287 holds 31.
    std::vector<uint8_t> full(73728);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = uint8_t(i / 256); // row number in every pixel
    usb.setHandler([&](const peers::Bytes &) {
        // The image goes out as two blocks of 36864 bytes, 144 rows each, which the host's reads
        // take in order.
        return std::vector<peers::Bytes>{peers::Bytes(full.begin(), full.begin() + 36864),
                                         peers::Bytes(full.begin() + 36864, full.end())};
    });
    DeviceHandle usbHandle = nullptr, serialHandle = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&usbHandle, PS_DEVICE_USB, 1, 6, 2, 0), 0);
    {
        peers::PtyPeer serial(8);
        ASSERT_EQ(PSOpenDeviceEx(&serialHandle, PS_DEVICE_SERIAL, 8, 6, 2, 0), 0);
        PSCloseDeviceEx(serialHandle);
    }
    // Closing the serial module does not bring back the earlier kind.
    EXPECT_EQ(vantor::ImageLayoutKind(), vantor::LinkKind::Serial);
    std::vector<unsigned char> image(73728);
    int length = 0;
    // The upload records the kind of its own handle, which undoes the effect of the serial open.
    ASSERT_EQ(PSUpImage(usbHandle, kAnyAddress, image.data(), &length), 0);
    EXPECT_EQ(vantor::ImageLayoutKind(), vantor::LinkKind::Usb);
    // The process id keeps test runs that overlap from sharing a file.
    const std::string path = "/tmp/vantor-layout-" + std::to_string(::getpid()) + ".bmp";
    // This call takes no handle, so the layout can only come from the recorded kind. Had it stayed
    // Serial, the full image would be treated as a serial one.
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);
    std::vector<unsigned char> back(73728);
    ASSERT_EQ(PSGetImgDataFromBMP(usbHandle, path.c_str(), back.data(), &length), 0);
    std::remove(path.c_str());
    EXPECT_EQ(back[0], 287 % 256); // bottom row first, one byte a pixel: nothing was unpacked
    // The last byte belongs to the top row, number 0.
    EXPECT_EQ(back[73727], 0);
    PSCloseDeviceEx(usbHandle);
}

} // namespace
