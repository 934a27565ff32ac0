// Modules chosen by the USB port they are attached at: PSGetPortPath before and after the open,
// and printbench-cli's --usb-port and ports against modules behind an emulated hub, where an
// empty fixture (a module unplugged) shifts every index after it but no port.
#include "emulated_fixture.h"
#include "module_on_both_links.h"
#include "program_run.h"
#include "usb_module_device.h"
#include "vmodule_runner.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <memory>
#include <thread>

namespace emulated {
namespace {

UsbModuleLayout At(const std::string &ports, int devnum, uint16_t vendor = 0x0483,
                   uint16_t product = 0x5720) {
    UsbModuleLayout layout;
    layout.vendor = vendor;
    layout.product = product;
    layout.ports = ports;
    layout.devnum = devnum;
    return layout;
}

UsbModuleLayout Hub(const std::string &ports, int devnum) {
    UsbModuleLayout layout = At(ports, devnum, 0x05E3, 0x0608);
    layout.deviceClass = 9;
    layout.endpoints = {{0x81, 3}};
    return layout;
}

std::string PortOf(DeviceHandle handle, int index) {
    char path[64] = "unchanged";
    const int r = PSGetPortPath(handle, PS_DEVICE_USB, index, path, sizeof path);
    return r == 0 ? std::string(path) : "error " + std::to_string(r);
}

// libusb learns of added and removed devices on its own event thread.
bool CountBecomes(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int count = -1;
    while ((PSGetUSBDevNum(&count), count) != expected &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return count == expected;
}

// A root hub, a hub on its port 1, and fixtures on the hub's ports 1, 3 and 4 (port 2 is an
// empty fixture), each fixture forwarding to a virtual module of its own (a module serves one
// host at a time).
class PortPaths : public EmulatedTest {
  protected:
    void SetUp() override {
        EmulatedTest::SetUp();
        if (IsSkipped())
            return;
        setVariable("VANTOR_USB_IDS", "0483:5720");
        unsetVariable("PRINTBENCH_PASSWORD");
        UsbModuleLayout root = Hub("", 1);
        root.vendor = 0x1D6B;
        root.product = 0x0002;
        hubs.push_back(std::make_unique<UsbModuleDevice>(testbed(), root, ""));
        hubs.push_back(std::make_unique<UsbModuleDevice>(testbed(), Hub("1", 2), ""));
        int devnum = 3;
        for (const char *port : {"1.1", "1.3", "1.4"}) {
            modules.push_back(std::make_unique<VModuleRunner>());
            fixtures.push_back(std::make_unique<UsbModuleDevice>(testbed(), At(port, devnum++),
                                                                 modules.back()->usbSocket()));
        }
        for (const auto &device : fixtures)
            ASSERT_TRUE(device->added()) << device->addError();
        ASSERT_TRUE(CountBecomes(3));
    }
    void TearDown() override {
        // Children before their hub, the hub before the root hub.
        while (!fixtures.empty())
            fixtures.pop_back();
        while (!hubs.empty())
            hubs.pop_back();
        modules.clear();
        EmulatedTest::TearDown();
    }
    std::vector<int> requests() const {
        std::vector<int> counts;
        for (const auto &device : fixtures)
            counts.push_back(device ? device->requests() : -1);
        return counts;
    }

    std::vector<std::unique_ptr<VModuleRunner>> modules;
    std::vector<std::unique_ptr<UsbModuleDevice>> hubs, fixtures;
};

TEST_F(PortPaths, BeforeAndAfterTheOpen) {
    EXPECT_EQ(PortOf(nullptr, 0), "1-1.1");
    EXPECT_EQ(PortOf(nullptr, 1), "1-1.3");
    EXPECT_EQ(PortOf(nullptr, 2), "1-1.4");
    EXPECT_EQ(PortOf(nullptr, 3), "error -4") << "no module at that index";
    EXPECT_EQ(PortOf(nullptr, -1), "error -4");
    char small[5];
    EXPECT_EQ(PSGetPortPath(nullptr, PS_DEVICE_USB, 0, small, sizeof small), -4);
    EXPECT_EQ(small[0], '\0') << "a buffer too small is left empty, not cut";
    EXPECT_EQ(PSGetPortPath(nullptr, PS_DEVICE_USB, 0, nullptr, 64), -4);
    EXPECT_EQ(PSGetPortPath(nullptr, PS_DEVICE_SERIAL, 0, small, sizeof small), -4);
    EXPECT_EQ(requests(), (std::vector<int>{0, 0, 0})) << "naming a port opens nothing";

    DeviceHandle h = nullptr;
    ASSERT_EQ(PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 1), 0);
    EXPECT_EQ(PortOf(h, 99), "1-1.3") << "an open handle names its own port";
    EXPECT_TRUE(fixtures[1]->claimed());
    PSCloseDeviceEx(h);
}

TEST_F(PortPaths, AnEmptyFixtureShiftsNoPort) {
    ProgramResult ports = RunProgram({CLI_PATH, "ports"});
    ASSERT_EQ(ports.exitCode, 0) << ports.output;
    EXPECT_NE(ports.output.find("USB_No.1  port 1-1.3"), std::string::npos) << ports.output;

    ProgramResult opened = RunProgram({CLI_PATH, "--usb-port", "1-1.3", "open"});
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_NE(opened.output.find("Opened USB port 1-1.3"), std::string::npos) << opened.output;
    const std::vector<int> before = requests();
    EXPECT_EQ(before[0], 0);
    EXPECT_GT(before[1], 0);
    EXPECT_EQ(before[2], 0);

    // The fixture on port 1.1 is emptied: index 0 is now the module on 1.3, the port is not.
    fixtures[0]->remove();
    ASSERT_TRUE(CountBecomes(2));
    opened = RunProgram({CLI_PATH, "--usb-port", "1-1.4", "open"});
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_EQ(fixtures[1]->requests(), before[1]) << "1-1.3 was not opened for 1-1.4";
    EXPECT_GT(fixtures[2]->requests(), 0);

    ProgramResult empty = RunProgram({CLI_PATH, "--json", "--usb-port", "1-1.1", "open"});
    EXPECT_EQ(empty.exitCode, 4) << empty.output;
    EXPECT_NE(empty.output.find("no USB module at port 1-1.1 (modules at: 1-1.3, 1-1.4)"),
              std::string::npos)
        << empty.output;
}

} // namespace
} // namespace emulated
