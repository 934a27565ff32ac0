// printbench-cli, a process of its own, opening a module that exists only as an emulated USB
// device: the program inherits the emulation's environment, and its libusb calls reach the
// device of this test process.
#include "emulated_fixture.h"
#include "module_on_both_links.h"
#include "program_run.h"

#include <filesystem>

namespace emulated {
namespace {

class CliOnEmulatedUsb : public EmulatedTest {
  protected:
    void SetUp() override {
        EmulatedTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before the device is built.
        if (IsSkipped())
            return;
        setVariable("VANTOR_USB_IDS", "0483:5720");
        unsetVariable("VANTOR_UDISK_VENDORS");
        unsetVariable("PRINTBENCH_PASSWORD");
        device =
            std::make_unique<UsbModuleDevice>(testbed(), UsbModuleLayout{}, module().usbSocket());
        ASSERT_TRUE(device->added()) << device->addError();
    }
    void TearDown() override {
        // The device is null when SetUp skipped or failed before creating it.
        if (device) {
            EXPECT_EQ(device->problems(), std::vector<std::string>{});
        }
        // The device was built on the module's USB socket, so it goes before the base TearDown
        // destroys the module.
        device.reset();
        EmulatedTest::TearDown();
    }
    std::unique_ptr<UsbModuleDevice> device;
};

TEST_F(CliOnEmulatedUsb, InformationAndCapture) {
    ProgramResult info = RunProgram({CLI_PATH, "--usb", "0", "info"});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("Opened USB_No.0"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("DataBaseSize: 1000"), std::string::npos) << info.output;
    EXPECT_TRUE(device->claimed());

    const std::string image = module().folder() + "/capture.bmp";
    ASSERT_TRUE(module().controlOk("place 2"));
    ProgramResult capture =
        RunProgram({CLI_PATH, "--usb", "0", "capture", "--out", image, "--timeout", "5"});
    ASSERT_EQ(capture.exitCode, 0) << capture.output;
    // 73728 pixel bytes plus 1078 bytes of BMP headers and palette (14 + 40 + 256 * 4).
    EXPECT_EQ(std::filesystem::file_size(image), 74806u);
    const auto blocks = device->controlBlocks();
    ASSERT_FALSE(blocks.empty());
    // Only the low 16 bits of the image size are compared: 73728 - 65536 = 8192.
    EXPECT_EQ(blocks.back().length, 73728u & 0xFFFF) << "the image came over the device";
}

TEST_F(CliOnEmulatedUsb, NoModuleWhenTheIdIsNotListed) {
    // Replaces the value from SetUp; the fixture still restores the one from before the test,
    // because it saves a variable only on its first change.
    setVariable("VANTOR_USB_IDS", "0483:0001");
    ProgramResult info = RunProgram({CLI_PATH, "--usb", "0", "info"});
    EXPECT_NE(info.exitCode, 0) << info.output;
    // A failing exit code alone could have other causes; zero requests shows that the program left
    // the unlisted device alone.
    EXPECT_EQ(device->requests(), 0);
}

} // namespace
} // namespace emulated
