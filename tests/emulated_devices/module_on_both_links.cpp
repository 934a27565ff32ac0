/*
 * Puts a USB device and a UDisk device in front of one virtual module, gives tests handles opened
 * through the vendor library, and turns whatever the devices noted into test failures. open()
 * records each handle and close() takes it off the list again, so TearDown closes just those a
 * test left open.
 */
#include "module_on_both_links.h"

#include <algorithm>

namespace emulated {

std::string LinkName(const ::testing::TestParamInfo<LinkUnderTest> &info) {
    return info.param == LinkUnderTest::Usb ? "Usb" : "UDisk";
}

void PrintTo(LinkUnderTest link, std::ostream *out) {
    *out << (link == LinkUnderTest::Usb ? "USB" : "UDisk");
}

void ModuleOnBothLinks::SetUp() {
    EmulatedTest::SetUp();
    // A skip in the base SetUp returns from that function alone. TearDown still runs and finds
    // both pointers null.
    if (IsSkipped())
        return;
    setVariable("VANTOR_USB_IDS", "0483:5720");
    setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
    // Placeholders come first: the UDisk device then replaces number 2 with its own node.
    FillSgSlots(testbed());
    usb = std::make_unique<UsbModuleDevice>(testbed(), UsbModuleLayout{}, module().usbSocket());
    ASSERT_TRUE(usb->added()) << usb->addError();
    udisk = std::make_unique<SgModuleDevice>(testbed(), SgModuleLayout{2, "VANTOR"},
                                             module().udiskSocket());
    ASSERT_TRUE(udisk->added()) << udisk->addError();
}

void ModuleOnBothLinks::TearDown() {
    // Handles close while the devices still exist, so problems seen during closing are counted
    // below.
    for (DeviceHandle h : handles_)
        PSCloseDeviceEx(h);
    handles_.clear();
    if (usb) {
        EXPECT_EQ(usb->problems(), std::vector<std::string>{}) << "at the USB device";
    }
    if (udisk) {
        EXPECT_EQ(udisk->problems(), std::vector<std::string>{}) << "at the UDisk device";
    }
    usb.reset();
    udisk.reset();
    EmulatedTest::TearDown();
}

DeviceHandle ModuleOnBothLinks::open(LinkUnderTest link) {
    DeviceHandle h = nullptr;
    const int type = link == LinkUnderTest::Usb ? PS_DEVICE_USB : PS_DEVICE_UDISK;
    if (PSOpenDeviceEx(&h, type, 0, 6, 2, 0) != 0)
        return nullptr;
    // Recorded before the password check, so a handle that fails it is closed as well.
    handles_.push_back(h);
    if (PSVfyPwd(h, kAddress, kPassword) != 0) {
        ADD_FAILURE() << "password check failed";
    }
    return h;
}

void ModuleOnBothLinks::close(DeviceHandle &handle) {
    handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
    PSCloseDeviceEx(handle);
    handle = nullptr;
}

} // namespace emulated
