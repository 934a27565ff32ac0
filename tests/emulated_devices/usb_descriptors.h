// The descriptors an emulated USB module reports, and its description in umockdev's text form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emulated {

struct UsbEndpoint {
    uint8_t address;    // direction bit 0x80 for IN
    uint8_t attributes; // 2 bulk, 3 interrupt
};

struct UsbModuleLayout {
    uint16_t vendor = 0x0483;
    uint16_t product = 0x5720;
    int bus = 1;
    // Ports from the root hub down, dot-separated: "2" is port 2 of the root hub (sysfs name
    // "1-2"), "1.4" port 4 of the hub on port 1 ("1-1.4", below "1-1").
    std::string ports = "2";
    int devnum = 4;
    // Interface 0's endpoints, in descriptor order. The default: bulk OUT 0x01, bulk IN 0x82,
    // after an interrupt IN endpoint that the library must skip.
    std::vector<UsbEndpoint> endpoints = {{0x83, 3}, {0x01, 2}, {0x82, 2}};
    uint8_t deviceClass = 0; // 9 for a hub
};

// Device, configuration, interface and endpoint descriptors, as /sys's "descriptors" file.
std::vector<uint8_t> UsbDescriptors(const UsbModuleLayout &layout);

std::string UsbDevnode(const UsbModuleLayout &layout); // /dev/bus/usb/BBB/DDD
std::string UsbSysPath(const UsbModuleLayout &layout); // below /sys
std::string UsbDescription(const UsbModuleLayout &layout);

} // namespace emulated
