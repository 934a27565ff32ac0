// The serial device list on a folder laid out like /dev: names that are character devices
// (here links to /dev/null and /dev/zero), a ttyS name without a UART behind it, a regular file,
// and a stable by-id name.
#include "serial_devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cli {
namespace {

namespace fs = std::filesystem;

TEST(SerialDevices, ListsTtyNamesThatAreDevicesWithTheirStableNames) {
    char pattern[] = "/tmp/serial-devices-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_symlink("/dev/null", root / "ttyUSB0");
    fs::create_symlink("/dev/zero", root / "ttyACM1");
    fs::create_symlink("/dev/null", root / "ttyS5"); // no terminal: no UART answers
    fs::create_symlink("/dev/null", root / "null");  // not a serial name
    std::ofstream(root / "ttyUSB9") << "a regular file";
    fs::create_directories(root / "serial" / "by-id");
    fs::create_symlink("../../ttyUSB0", root / "serial" / "by-id" / "usb-Bench_Module-if00");

    const std::vector<SerialDevice> devices = ListSerialDevices(root.string());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].path, (root / "ttyACM1").string());
    EXPECT_EQ(devices[0].stable, "");
    EXPECT_EQ(devices[1].path, (root / "ttyUSB0").string());
    EXPECT_EQ(devices[1].stable, (root / "serial" / "by-id" / "usb-Bench_Module-if00").string());
    fs::remove_all(root);
    EXPECT_TRUE(ListSerialDevices(root.string()).empty()) << "a missing folder lists nothing";
}

} // namespace
} // namespace cli
