// Modules chosen by the USB port they are attached at: PSGetPortPath before and after the open,
// and printbench-cli's --usb-port and ports against modules behind an emulated hub, where an
// empty fixture (a module unplugged) shifts every index after it but no port.
#include "emulated_fixture.h"
#include "module_on_both_links.h"
#include "program_run.h"
#include "sg_module_device.h"
#include "usb_module_device.h"
#include "vmodule_runner.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// UDisk modules (SCSI generic nodes) on the storage devices at the hub's ports 2 and 4, each
// forwarding to a virtual module of its own; port 3 is an empty fixture.
class UDiskPortPaths : public EmulatedTest {
  protected:
    void SetUp() override {
        EmulatedTest::SetUp();
        if (IsSkipped())
            return;
        setVariable("VANTOR_USB_IDS", "0483:0001"); // no USB module is counted
        setVariable("VANTOR_UDISK_VENDORS", "VANTOR");
        unsetVariable("PRINTBENCH_PASSWORD");
        FillSgSlots(testbed());
        int number = 2;
        for (const char *port : {"1.2", "1.4"}) {
            modules.push_back(std::make_unique<VModuleRunner>());
            SgModuleLayout layout;
            layout.number = number++;
            layout.ports = port;
            disks.push_back(
                std::make_unique<SgModuleDevice>(testbed(), layout, modules.back()->udiskSocket()));
            ASSERT_TRUE(disks.back()->added()) << disks.back()->addError();
        }
    }
    void TearDown() override {
        disks.clear();
        modules.clear();
        EmulatedTest::TearDown();
    }
    // The commands beyond INQUIRY, which every look-up asks each disk to learn its vendor.
    size_t moduleCommands(size_t disk) const {
        constexpr uint8_t kInquiry = 0x12;
        size_t n = 0;
        for (const auto &block : disks[disk]->commandBlocks())
            n += !block.empty() && block[0] != kInquiry;
        return n;
    }
    std::vector<std::unique_ptr<VModuleRunner>> modules;
    std::vector<std::unique_ptr<SgModuleDevice>> disks;
};

TEST_F(UDiskPortPaths, SelectedByThePortOfTheirStorageDevice) {
    char path[64] = "unchanged";
    ASSERT_EQ(PSGetPortPath(nullptr, PS_DEVICE_UDISK, 0, path, sizeof path), 0);
    EXPECT_STREQ(path, "1-1.2");
    ASSERT_EQ(PSGetPortPath(nullptr, PS_DEVICE_UDISK, 1, path, sizeof path), 0);
    EXPECT_STREQ(path, "1-1.4");
    EXPECT_EQ(PSGetPortPath(nullptr, PS_DEVICE_UDISK, 2, path, sizeof path), -4);

    ProgramResult ports = RunProgram({CLI_PATH, "ports"});
    ASSERT_EQ(ports.exitCode, 0) << ports.output;
    EXPECT_NE(ports.output.find("port 1-1.4"), std::string::npos) << ports.output;

    EXPECT_EQ(moduleCommands(0), 0u) << "naming the ports opens nothing";
    ProgramResult opened = RunProgram({CLI_PATH, "--udisk-port", "1-1.4", "info"});
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_NE(opened.output.find("Opened UDisk port 1-1.4"), std::string::npos) << opened.output;
    EXPECT_EQ(moduleCommands(0), 0u) << "1-1.2 was not opened for 1-1.4";
    EXPECT_GT(moduleCommands(1), 0u);

    ProgramResult empty = RunProgram({CLI_PATH, "--udisk-port", "1-1.3", "open"});
    EXPECT_EQ(empty.exitCode, 4) << empty.output;
    EXPECT_NE(empty.output.find("no UDisk module at port 1-1.3 (modules at: 1-1.2, 1-1.4)"),
              std::string::npos)
        << empty.output;
    for (const auto &disk : disks)
        EXPECT_EQ(disk->problems(), std::vector<std::string>{});
}

// The JSON result lines a watching printbench-cli prints, read as they come.
class WatchLines {
  public:
    explicit WatchLines(const RunningProgram &program) : program_(program) {}
    ~WatchLines() {
        if (program_.pid > 0) {
            ::kill(program_.pid, SIGKILL);
            ::waitpid(program_.pid, nullptr, 0);
        }
        ::close(program_.output);
    }
    // The next line that is a JSON object, or "" after limitSeconds.
    std::string Next(int limitSeconds) { return NextStarting("{", limitSeconds); }
    // The next line that starts with `start` (the lines before it are passed over), or "".
    std::string NextStarting(const std::string &start, int limitSeconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        for (;;) {
            for (size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                seen_ += line + "\n";
                if (line.rfind(start, 0) == 0)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{program_.output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char chunk[4096];
            const ssize_t n = ::read(program_.output, chunk, sizeof chunk);
            if (n <= 0)
                return "";
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Asks the program to stop as Ctrl+C does; its exit status.
    int Stop() {
        ::kill(program_.pid, SIGINT);
        while (!Next(1).empty()) {
        }
        int status = 0;
        ::waitpid(program_.pid, &status, 0);
        program_.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every line read so far, for a failure message.
    const std::string &seen() const { return seen_; }

  private:
    RunningProgram program_;
    std::string buffer_, seen_;
};

// --watch on one port: its module is tested once while it stays, the fixtures on the other
// ports are left alone, and a stop ends the watch with 130.
TEST_F(PortPaths, WatchTestsTheModuleOnItsPortOnce) {
    for (const auto &m : modules)
        ASSERT_TRUE(m->controlOk("place 3"));
    WatchLines watch(StartProgram({CLI_PATH, "--json", "test", "--results", "none", "--watch",
                                   "--usb-port", "1-1.3", "--timeout", "5"}));
    const std::string first = watch.Next(30);
    EXPECT_NE(first.find("\"fixture\":\"1-1.3\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"verdict\":\"PASS\""), std::string::npos) << first;
    EXPECT_EQ(watch.Next(2), "") << "a module is tested once while it stays";
    EXPECT_GT(fixtures[1]->requests(), 0);
    EXPECT_EQ(fixtures[0]->requests(), 0) << "1-1.1 is not watched";
    EXPECT_EQ(fixtures[2]->requests(), 0) << "1-1.4 is not watched";
    EXPECT_EQ(watch.Stop(), 130);
}

// --watch on two fixtures, one of them empty at the start, through libusb's hot-plug events:
// each module plugged in is heard of (the watch prints the event it handled), tested once, and
// after it is unplugged the next one on the same port is tested; the fixtures around them, the
// ones not watched, are never opened, and a module unplugged from a port that is not watched
// shifts nothing.
TEST_F(PortPaths, WatchHearsModulesPluggedInAndOut) {
    for (const auto &m : modules)
        ASSERT_TRUE(m->controlOk("place 3"));
    constexpr int kSpareDescriptors = 16; // see StartProgram
    WatchLines watch(StartProgram({CLI_PATH, "--json", "test", "--results", "none", "--watch",
                                   "--usb-port", "1-1.2", "--usb-port", "1-1.3", "--timeout", "5"},
                                  kSpareDescriptors));
    const std::string watching = watch.NextStarting("Watching for modules:", 30);
    ASSERT_EQ(watching, "Watching for modules: 1-1.2, 1-1.3 (hot-plug events)") << watch.seen();
    const std::string first = watch.Next(30);
    EXPECT_NE(first.find("\"fixture\":\"1-1.3\""), std::string::npos) << watch.seen();
    EXPECT_NE(first.find("\"verdict\":\"PASS\""), std::string::npos) << first;

    // A module plugged into the empty fixture 1-1.2.
    int devnum = 10;
    auto plugIn = [&](const char *port) -> UsbModuleDevice & {
        modules.push_back(std::make_unique<VModuleRunner>());
        EXPECT_TRUE(modules.back()->controlOk("place 4"));
        fixtures.push_back(std::make_unique<UsbModuleDevice>(testbed(), At(port, devnum++),
                                                             modules.back()->usbSocket()));
        EXPECT_TRUE(fixtures.back()->added()) << fixtures.back()->addError();
        return *fixtures.back();
    };
    UsbModuleDevice &second = plugIn("1.2");
    EXPECT_EQ(watch.NextStarting("USB hot-plug:", 30), "USB hot-plug: arrived 1-1.2 (0483:5720)")
        << watch.seen();
    std::string line = watch.Next(30);
    EXPECT_NE(line.find("\"fixture\":\"1-1.2\""), std::string::npos) << watch.seen();
    EXPECT_NE(line.find("\"verdict\":\"PASS\""), std::string::npos) << line;
    EXPECT_GT(second.requests(), 0);

    // The module on 1-1.3 unplugged, then the next one plugged into the same fixture.
    fixtures[1]->remove();
    EXPECT_EQ(watch.NextStarting("USB hot-plug:", 30), "USB hot-plug: left 1-1.3 (0483:5720)")
        << watch.seen();
    UsbModuleDevice &third = plugIn("1.3");
    EXPECT_EQ(watch.NextStarting("USB hot-plug:", 30), "USB hot-plug: arrived 1-1.3 (0483:5720)")
        << watch.seen();
    line = watch.Next(30);
    EXPECT_NE(line.find("\"fixture\":\"1-1.3\""), std::string::npos) << watch.seen();
    EXPECT_NE(line.find("\"verdict\":\"PASS\""), std::string::npos) << line;
    EXPECT_GT(third.requests(), 0) << "the next module on 1-1.3 was tested";

    // 1-1.1 is not watched: its module leaving is heard of and changes nothing.
    fixtures[0]->remove();
    EXPECT_EQ(watch.NextStarting("USB hot-plug:", 30), "USB hot-plug: left 1-1.1 (0483:5720)")
        << watch.seen();
    EXPECT_EQ(watch.Next(2), "") << "no module is tested again: " << watch.seen();
    EXPECT_EQ(fixtures[0]->requests(), 0) << "1-1.1 is not watched";
    EXPECT_EQ(fixtures[2]->requests(), 0) << "1-1.4 is not watched";
    EXPECT_EQ(watch.Stop(), 130);
}

} // namespace
} // namespace emulated
