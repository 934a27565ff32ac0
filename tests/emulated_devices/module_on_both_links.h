// A fixture with one virtual module behind two emulated devices: a USB module (vendor:product
// 0483:5720, listed in VANTOR_USB_IDS) and a UDisk module (/dev/sg2, vendor VANTOR, listed in
// VANTOR_UDISK_VENDORS). Each device checks what it receives; a test fails on any problem they
// saw.
#pragma once

#include "emulated_fixture.h"
#include "sg_module_device.h"
#include "usb_module_device.h"

#include <VantorAPIEx.h>

#include <memory>

namespace emulated {

inline constexpr unsigned kAddress = 0xFFFFFFFF;
inline const unsigned char kPassword[4] = {0x71, 0x9E, 0x3C, 0x5A}; // the setting 5A3C9E71

enum class LinkUnderTest { Usb, UDisk };
std::string LinkName(const ::testing::TestParamInfo<LinkUnderTest> &info);
void PrintTo(LinkUnderTest link, std::ostream *out);

class ModuleOnBothLinks : public EmulatedTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the module over the link (index 0, 128-byte packets) and checks its password.
    DeviceHandle open(LinkUnderTest link);
    // Closes a handle that open() gave.
    void close(DeviceHandle &handle);

    std::unique_ptr<UsbModuleDevice> usb;
    std::unique_ptr<SgModuleDevice> udisk;

  private:
    std::vector<DeviceHandle> handles_;
};

} // namespace emulated
