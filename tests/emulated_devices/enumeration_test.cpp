// Which emulated devices the library counts and opens: the VANTOR_USB_IDS and
// VANTOR_UDISK_VENDORS lists, the index order, devices without the endpoints a module needs,
// disks that are not modules, the exclusive hold, and devices that go and come.
#include "emulated_fixture.h"
#include "module_on_both_links.h"
#include "sg_module_device.h"
#include "usb_module_device.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <functional>
#include <thread>

namespace emulated {
namespace {

int UsbCount() {
    // The start value of -1 is no possible count, so a call that leaves the output unwritten
    // cannot pass for a count of 0. The call's own result code is not looked at.
    int count = -1;
    PSGetUSBDevNum(&count);
    return count;
}

int UdiskCount() {
    int count = -1;
    PSGetUDiskNum(&count);
    return count;
}

// libusb learns of added and removed devices on its own event thread: the count follows
// within a moment.
int CountBecomes(const std::function<int()> &count, int expected) {
    // A count that already matches returns without any wait; otherwise it is read again every 20
    // ms for up to 5 seconds. The last value seen is returned even when the time runs out, so the
    // caller's comparison fails with the real count in its message.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int seen = count();
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen = count();
    }
    return seen;
}

// Fields not named here keep the defaults of the layout, the endpoints among them. The ports
// string is the path below the root hub: "1.4" is port 4 of the hub on port 1, and an empty string
// stands for the root hub itself.
UsbModuleLayout At(uint16_t vendor, uint16_t product, int bus, const std::string &ports,
                   int devnum) {
    UsbModuleLayout layout;
    layout.vendor = vendor;
    layout.product = product;
    layout.bus = bus;
    layout.ports = ports;
    layout.devnum = devnum;
    return layout;
}

// One value of VANTOR_USB_IDS with the count it must give and the device that index 0 must open.
// openedDevice is a position in the test's own array, not a library index: in "TwoIds" it is 1,
// because the second device sits on port 2 and so comes before the first one on port 3.
struct IdsCase {
    const char *name;
    const char *ids;
    int count;
    int openedDevice; // index into the three devices of the test, -1: the open fails
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const IdsCase &c, std::ostream *out) {
    *out << c.name;
}

class UsbIds : public EmulatedTest, public ::testing::WithParamInterface<IdsCase> {};

// Three devices: two modules of different ids and one other device.
TEST_P(UsbIds, SelectTheModules) {
    const IdsCase &c = GetParam();
    // The list is in place before the first library call of the test, so no count can be made
    // under an older value.
    setVariable("VANTOR_USB_IDS", c.ids);
    UsbModuleDevice first(testbed(), At(0x0483, 0x5720, 1, "3", 5), module().usbSocket());
    UsbModuleDevice second(testbed(), At(0x1A2B, 0x0001, 1, "2", 6), "");
    UsbModuleDevice other(testbed(), At(0x046D, 0xC077, 1, "1", 7), "");
    ASSERT_TRUE(first.added() && second.added() && other.added());
    EXPECT_EQ(CountBecomes(UsbCount, c.count), c.count);

    DeviceHandle h = nullptr;
    // The last argument is the index in the library's own order, here the first module it lists.
    const int r = PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0);
    UsbModuleDevice *devices[] = {&first, &second, &other};
    if (c.openedDevice < 0) {
        EXPECT_NE(r, 0);
    } else {
        ASSERT_EQ(r, 0);
        EXPECT_TRUE(devices[c.openedDevice]->claimed());
        PSCloseDeviceEx(h);
    }
    // Counting and opening must leave the devices that were not chosen without a single request.
    // When openedDevice is -1 no index equals it, so all three devices are checked.
    for (int i = 0; i < 3; ++i) {
        if (i != c.openedDevice) {
            EXPECT_EQ(devices[i]->requests(), 0) << "device " << i << " must not be touched";
        }
    }
}

// Blanks around an entry and the case of the hex digits do not matter, but one bad entry voids the
// whole list: "0483:5720,1a2b:01" gives 0 although its first entry alone would select a device.
const IdsCase kIdsCases[] = {
    {"OneId", "0483:5720", 1, 0},
    {"TwoIds", "0483:5720,1a2b:0001", 2, 1}, // port 1-2 comes before port 1-3
    {"TwoIdsWithBlanksAndCapitals", " 0483:5720 , 1A2B:0001", 2, 1},
    {"IdOfNoDevice", "ffff:0001", 0, -1},
    {"MalformedEntry", "0483:5720,1a2b:01", 0, -1},
    {"WrongSeparator", "0483:5720;1a2b:0001", 0, -1},
    {"Empty", "", 0, -1},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(List, UsbIds, ::testing::ValuesIn(kIdsCases),
                         [](const ::testing::TestParamInfo<IdsCase> &info) {
                             return std::string(info.param.name);
                         });

class Enumeration : public EmulatedTest {};

// Index order: bus number first, then the port path, whatever order the system lists them in.
TEST_F(Enumeration, UsbModulesAreNumberedByBusThenPort) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    // The devices are added in the reverse of bus order, and their device numbers 2, 3 and 9 also
    // run against the expected order. Neither the order of adding nor the device number could
    // therefore produce the right result by chance.
    UsbModuleDevice onBus2(testbed(), At(0x0483, 0x5720, 2, "1", 2), "");
    UsbModuleDevice bus1Port4(testbed(), At(0x0483, 0x5720, 1, "4", 3), "");
    UsbModuleDevice bus1Port2(testbed(), At(0x0483, 0x5720, 1, "2", 9), "");
    ASSERT_TRUE(onBus2.added() && bus1Port4.added() && bus1Port2.added());
    ASSERT_EQ(CountBecomes(UsbCount, 3), 3);
    UsbModuleDevice *expected[] = {&bus1Port2, &bus1Port4, &onBus2};
    for (int index = 0; index < 3; ++index) {
        DeviceHandle h = nullptr;
        ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, index), 0) << index;
        // A device stays marked once claimed: after index i, exactly the first i + 1 are.
        for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(expected[d]->claimed(), d <= index) << "index " << index << ", device " << d;
        }
        PSCloseDeviceEx(h);
    }
    DeviceHandle none = nullptr;
    // Three modules have the indexes 0 to 2, so index 3 is the first one past the end and must be
    // refused.
    EXPECT_NE(PSOpenDeviceEx(&none, PS_DEVICE_USB, 0, 6, 2, 3), 0);
}

// Port paths compare from the root hub down: port 4 of the hub on port 1 ("1-1.4") comes before
// port 3 of the root hub ("1-3").
TEST_F(Enumeration, UsbModulesBehindAHubAreNumberedByTheirWholePortPath) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    UsbModuleLayout rootHub = At(0x1D6B, 0x0002, 1, "", 1);
    UsbModuleLayout hub = At(0x05E3, 0x0608, 1, "1", 2);
    // Class 9 is the USB hub class, and the single endpoint is the interrupt-in endpoint of a hub.
    // Both hubs exist as devices so that the path "1.4" has its parents.
    rootHub.deviceClass = hub.deviceClass = 9;
    rootHub.endpoints = hub.endpoints = {{0x81, 3}};
    UsbModuleDevice rootHubDevice(testbed(), rootHub, "");
    UsbModuleDevice hubDevice(testbed(), hub, "");
    UsbModuleDevice onRootPort3(testbed(), At(0x0483, 0x5720, 1, "3", 3), "");
    UsbModuleDevice behindHub(testbed(), At(0x0483, 0x5720, 1, "1.4", 4), "");
    ASSERT_TRUE(rootHubDevice.added() && hubDevice.added());
    ASSERT_TRUE(onRootPort3.added() && behindHub.added());
    ASSERT_EQ(CountBecomes(UsbCount, 2), 2);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    EXPECT_TRUE(behindHub.claimed());
    EXPECT_FALSE(onRootPort3.claimed());
    PSCloseDeviceEx(h);
    EXPECT_EQ(rootHubDevice.requests() + hubDevice.requests(), 0) << "hubs are not modules";
}

// Each endpoint is an address and a transfer type. Bit 7 of the address marks the direction in,
// type 2 is bulk and type 3 is interrupt.
struct EndpointCase {
    const char *name;
    std::vector<UsbEndpoint> endpoints;
};

void PrintTo(const EndpointCase &c, std::ostream *out) {
    *out << c.name;
}

class MissingEndpoints : public EmulatedTest, public ::testing::WithParamInterface<EndpointCase> {};

// Such a device is counted by its id, but the open fails before the device is touched.
TEST_P(MissingEndpoints, OpenFailsWithoutTouchingTheDevice) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    // The default layout has to carry the listed id 0483:5720, otherwise the count of 1 below
    // would not be reached. Only the endpoints differ from a working module.
    UsbModuleLayout layout;
    layout.endpoints = GetParam().endpoints;
    UsbModuleDevice device(testbed(), layout, "");
    ASSERT_TRUE(device.added());
    ASSERT_EQ(CountBecomes(UsbCount, 1), 1);
    DeviceHandle h = nullptr;
    EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    EXPECT_EQ(device.requests(), 0);
}

// "InterruptInsteadOfBulk" has one endpoint in each direction, so it fails only if the library
// looks at the transfer type and not just at the direction.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MissingEndpoints,
    ::testing::Values(EndpointCase{"NoBulkOut", {{0x82, 2}}}, EndpointCase{"NoBulkIn", {{0x01, 2}}},
                      EndpointCase{"InterruptInsteadOfBulk", {{0x01, 3}, {0x82, 3}}},
                      EndpointCase{"NoEndpoints", {}}),
    [](const ::testing::TestParamInfo<EndpointCase> &info) {
        return std::string(info.param.name);
    });

// A disk of another vendor is asked its INQUIRY and nothing else.
TEST_F(Enumeration, DiskOfAnotherVendorNeverGetsTheVendorCommand) {
    setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
    FillSgSlots(testbed());
    // The foreign disk has the lower number, 0 against 3, yet index 0 must open the module: the
    // index counts matching disks only.
    SgModuleDevice disk(testbed(), SgModuleLayout{0, "ATA"}, "");
    SgModuleDevice moduleDisk(testbed(), SgModuleLayout{3, "VANTOR"}, module().udiskSocket());
    ASSERT_TRUE(disk.added() && moduleDisk.added());
    EXPECT_EQ(UdiskCount(), 1);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_UDISK, 0, 6, 2, 0), 0);
    // These two calls send real commands to the module, so the check of the other disk below
    // covers a whole session and not just the search. The result 2 means that no finger is on the
    // sensor.
    EXPECT_EQ(PSVfyPwd(h, kAddress, kPassword), 0);
    EXPECT_EQ(PSGetImage(h, kAddress), 2);
    PSCloseDeviceEx(h);

    EXPECT_FALSE(moduleDisk.frames().empty());
    const auto cdbs = disk.commandBlocks();
    // The loop below would pass on an empty list, so the disk must first be shown to have been
    // asked at all.
    ASSERT_FALSE(cdbs.empty());
    for (const auto &cdb : cdbs) {
        EXPECT_EQ(cdb.front(), 0x12) << "only INQUIRY may reach another vendor's disk";
    }
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // recorded problems.
    EXPECT_EQ(disk.problems(), std::vector<std::string>{});
    EXPECT_EQ(moduleDisk.problems(), std::vector<std::string>{});
}

// With no valid vendor list, no node is even asked its INQUIRY.
TEST_F(Enumeration, NoVendorListProbesNothing) {
    FillSgSlots(testbed());
    SgModuleDevice moduleDisk(testbed(), SgModuleLayout{1, "VANTOR"}, "");
    ASSERT_TRUE(moduleDisk.added());
    // The middle value holds a valid name beside one of 11 characters, which is more than the
    // 8-byte vendor field of an INQUIRY answer can hold; the bad name voids the whole list. The
    // last value has a separator but no names.
    for (const char *vendors : {"", "VANTOR,MUCHTOOLONG", " , "}) {
        setVariable("VANTOR_UDISK_VENDORS", vendors);
        EXPECT_EQ(UdiskCount(), 0) << vendors;
        DeviceHandle h = nullptr;
        EXPECT_NE(PSOpenDeviceEx(&h, PS_DEVICE_UDISK, 0, 6, 2, 0), 0) << vendors;
    }
    unsetVariable("VANTOR_UDISK_VENDORS");
    EXPECT_EQ(UdiskCount(), 0);
    // The request counter runs over the whole test, so this one check covers the three bad lists
    // and the unset variable.
    EXPECT_EQ(moduleDisk.requests(), 0);
}

// The hold lasts from open to close: the second open fails while the first handle exists and
// succeeds once that handle is closed.
TEST_F(Enumeration, AnSgNodeIsHeldExclusively) {
    setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
    FillSgSlots(testbed());
    SgModuleDevice moduleDisk(testbed(), SgModuleLayout{4, "VANTOR"}, module().udiskSocket());
    ASSERT_TRUE(moduleDisk.added());
    DeviceHandle first = nullptr, second = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&first, PS_DEVICE_UDISK, 0, 6, 2, 0), 0);
    EXPECT_NE(PSOpenDeviceEx(&second, PS_DEVICE_UDISK, 0, 6, 2, 0), 0);
    EXPECT_EQ(UdiskCount(), 1) << "counting does not need the lock";
    EXPECT_EQ(PSVfyPwd(first, kAddress, kPassword), 0) << "the holder is not disturbed";
    PSCloseDeviceEx(first);
    ASSERT_EQ(PSOpenDeviceEx(&second, PS_DEVICE_UDISK, 0, 6, 2, 0), 0);
    EXPECT_EQ(PSVfyPwd(second, kAddress, kPassword), 0);
    PSCloseDeviceEx(second);
}

// usbfs keeps a claimed interface for the file that claimed it: a second open of the same
// module fails until the first handle is closed.
TEST_F(Enumeration, AUsbModuleIsHeldExclusively) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    UsbModuleDevice device(testbed(), UsbModuleLayout{}, module().usbSocket());
    ASSERT_TRUE(device.added());
    DeviceHandle first = nullptr, second = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&first, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    EXPECT_NE(PSOpenDeviceEx(&second, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    EXPECT_EQ(PSVfyPwd(first, kAddress, kPassword), 0) << "the holder is not disturbed";
    PSCloseDeviceEx(first);
    ASSERT_EQ(PSOpenDeviceEx(&second, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    EXPECT_EQ(PSVfyPwd(second, kAddress, kPassword), 0);
    PSCloseDeviceEx(second);
    EXPECT_EQ(device.problems(), std::vector<std::string>{});
}

TEST_F(Enumeration, UsbModuleVanishesAndANewOneAppears) {
    setVariable("VANTOR_USB_IDS", "0483:5720");
    auto device = std::make_unique<UsbModuleDevice>(testbed(), At(0x0483, 0x5720, 1, "2", 4), "");
    ASSERT_TRUE(device->added());
    ASSERT_EQ(CountBecomes(UsbCount, 1), 1);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    device->remove();
    // Waiting for 0 matters for the next step: without it, the count of 1 expected for the
    // replacement could still be the removed device.
    EXPECT_EQ(CountBecomes(UsbCount, 0), 0);
    EXPECT_EQ(PSGetImage(h, kAddress), -1) << "the handle of the vanished module fails";
    PSCloseDeviceEx(h);

    // The replacement sits on the same port with a new device number, 5 instead of 4, so the
    // library must find it afresh and cannot go on using the old node.
    UsbModuleDevice replacement(testbed(), At(0x0483, 0x5720, 1, "2", 5), module().usbSocket());
    ASSERT_TRUE(replacement.added());
    EXPECT_EQ(CountBecomes(UsbCount, 1), 1);
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0), 0);
    EXPECT_EQ(PSVfyPwd(h, kAddress, kPassword), 0);
    PSCloseDeviceEx(h);
    EXPECT_EQ(replacement.problems(), std::vector<std::string>{});
}

TEST_F(Enumeration, UdiskModuleVanishesAndANewOneAppears) {
    setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
    FillSgSlots(testbed());
    auto disk = std::make_unique<SgModuleDevice>(testbed(), SgModuleLayout{1, "VANTOR"}, "");
    ASSERT_TRUE(disk->added());
    ASSERT_EQ(UdiskCount(), 1);
    disk->remove();
    // The count is read once, without CountBecomes: that wait is for libusb's event thread, which
    // has no part in finding disks.
    EXPECT_EQ(UdiskCount(), 0);

    SgModuleDevice replacement(testbed(), SgModuleLayout{5, "VANTOR"}, module().udiskSocket());
    ASSERT_TRUE(replacement.added());
    EXPECT_EQ(UdiskCount(), 1);
    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_UDISK, 0, 6, 2, 0), 0);
    EXPECT_EQ(PSVfyPwd(h, kAddress, kPassword), 0);
    PSCloseDeviceEx(h);
    EXPECT_EQ(replacement.problems(), std::vector<std::string>{});
}

} // namespace
} // namespace emulated
