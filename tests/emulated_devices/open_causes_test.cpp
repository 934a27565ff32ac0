// Why a USB or UDisk open fails, as PSGetLastSystemError and PSGetLastErrorText keep it, on the
// library's real libusb and SG_IO channels: no module there, a node this user may not open
// (the open made as the user nobody), a module another handle holds, and a module unplugged
// after the open.
#include "emulated_fixture.h"
#include "module_on_both_links.h"
#include "peers/unprivileged_child.h"
#include "sg_module_device.h"
#include "usb_module_device.h"

#include <VantorAPIEx.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace emulated {
namespace {

bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The emulated node as root's own with mode 0600, and the rest of the emulated /sys and /dev
// (and umockdev's sockets that answer the node's requests) open to every user: only the
// node's mode stands between another user and the module, as on a machine without the udev
// rule.
void RestrictToRoot(Testbed &testbed, const std::string &devnode) {
    namespace fs = std::filesystem;
    ASSERT_EQ(::chmod(testbed.root().c_str(), 0755), 0);
    for (const auto &entry : fs::recursive_directory_iterator(testbed.root())) {
        if (entry.is_symlink())
            continue;
        const mode_t mode = entry.is_directory() ? 0755 : entry.is_socket() ? 0777 : 0644;
        ASSERT_EQ(::chmod(entry.path().c_str(), mode), 0) << entry.path();
    }
    const std::string node = testbed.root() + devnode;
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0) << node;
}

int OpenFirst(int deviceType, DeviceHandle *handle) {
    return PSOpenDeviceEx(handle, deviceType, 1, 6, 2, 0);
}

// The first module of the kind opened in a child process as the user nobody: it must fail
// with systemError and exactly this text.
void ExpectRefusedToNobody(int deviceType, int systemError, const std::string &text) {
    const peers::ChildOutcome child = peers::CallAsNobody([deviceType] {
        DeviceHandle h = nullptr;
        return OpenFirst(deviceType, &h);
    });
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.result, PS_ERR_SEND);
    EXPECT_EQ(child.systemError, systemError);
    EXPECT_EQ(child.text, text);
}

class OpenCauses : public EmulatedTest {};

TEST_F(OpenCauses, NoUsbModuleIsNoSuchDevice) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    DeviceHandle h = nullptr;
    EXPECT_EQ(OpenFirst(PS_DEVICE_USB, &h), PS_ERR_SEND);
    EXPECT_EQ(PSGetLastSystemError(), ENODEV);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "USB module 0")) << PSGetLastErrorText();
}

TEST_F(OpenCauses, AUsbModuleAnotherHandleHoldsIsBusy) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    UsbModuleDevice device(testbed(), UsbModuleLayout{}, module().usbSocket());
    ASSERT_TRUE(device.added());
    DeviceHandle first = nullptr, second = nullptr;
    ASSERT_EQ(OpenFirst(PS_DEVICE_USB, &first), PS_OK);
    EXPECT_EQ(OpenFirst(PS_DEVICE_USB, &second), PS_ERR_SEND);
    EXPECT_EQ(PSGetLastSystemError(), EBUSY);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "claim USB module /dev/bus/usb/001/004"))
        << PSGetLastErrorText();
    PSCloseDeviceEx(first);
}

TEST_F(OpenCauses, AUsbNodeThisUserMayNotOpenIsPermissionDenied) {
    if (!peers::CanBecomeNobody())
        GTEST_SKIP() << "needs root to run the open as the user nobody";
    setVariable("VANTOR_USB_IDS", "0483:5720");
    UsbModuleDevice device(testbed(), UsbModuleLayout{}, module().usbSocket());
    ASSERT_TRUE(device.added());
    int count = 0;
    ASSERT_EQ(PSGetUSBDevNum(&count), PS_OK); // found from /sys, which needs no rights
    ASSERT_EQ(count, 1);
    RestrictToRoot(testbed(), "/dev/bus/usb/001/004");
    ExpectRefusedToNobody(PS_DEVICE_USB, EACCES,
                          "open USB module /dev/bus/usb/001/004: Permission denied");
}

TEST_F(OpenCauses, AUsbModuleUnpluggedAfterTheOpenIsKept) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    UsbModuleDevice device(testbed(), UsbModuleLayout{}, module().usbSocket());
    ASSERT_TRUE(device.added());
    DeviceHandle h = nullptr;
    ASSERT_EQ(OpenFirst(PS_DEVICE_USB, &h), PS_OK);
    device.unplugAtBulkIn();
    EXPECT_NE(PSGetImage(h, kAddress), PS_OK);
    EXPECT_EQ(PSGetLastSystemError(), ENODEV);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "unplugged")) << PSGetLastErrorText();
    PSCloseDeviceEx(h);
}

TEST_F(OpenCauses, NoUdiskModuleIsNoSuchDevice) {
    setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
    FillSgSlots(testbed());
    DeviceHandle h = nullptr;
    EXPECT_EQ(OpenFirst(PS_DEVICE_UDISK, &h), PS_ERR_SEND);
    EXPECT_EQ(PSGetLastSystemError(), ENODEV);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "UDisk module 0")) << PSGetLastErrorText();
}

TEST_F(OpenCauses, AUdiskModuleAnotherHandleHoldsIsBusy) {
    setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
    FillSgSlots(testbed());
    SgModuleDevice disk(testbed(), SgModuleLayout{4, "VANTOR"}, module().udiskSocket());
    ASSERT_TRUE(disk.added());
    DeviceHandle first = nullptr, second = nullptr;
    ASSERT_EQ(OpenFirst(PS_DEVICE_UDISK, &first), PS_OK);
    EXPECT_EQ(OpenFirst(PS_DEVICE_UDISK, &second), PS_ERR_SEND);
    EXPECT_EQ(PSGetLastSystemError(), EBUSY);
    EXPECT_TRUE(Contains(PSGetLastErrorText(), "lock /dev/sg4")) << PSGetLastErrorText();
    PSCloseDeviceEx(first);
}

// A node that cannot be opened cannot be asked whether it is a module: it is not counted, and
// the open names it instead of saying that no module is there.
TEST_F(OpenCauses, AUdiskNodeThisUserMayNotOpenIsPermissionDenied) {
    if (!peers::CanBecomeNobody())
        GTEST_SKIP() << "needs root to run the open as the user nobody";
    setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
    FillSgSlots(testbed());
    SgModuleDevice disk(testbed(), SgModuleLayout{4, "VANTOR"}, module().udiskSocket());
    ASSERT_TRUE(disk.added());
    RestrictToRoot(testbed(), "/dev/sg4");
    ExpectRefusedToNobody(PS_DEVICE_UDISK, EACCES,
                          "open /dev/sg4 (a UDisk module may be there): Permission denied");
}

} // namespace
} // namespace emulated
