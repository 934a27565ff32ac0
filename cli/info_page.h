// The module's 512-byte information page: the fields a bench shows and the hardware
// information text built from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cli {

struct ModuleInfo {
    int capacity = 0;      // template pages of the library
    int securityLevel = 0; // 1..5
    std::array<uint8_t, 4> address{};
    int packetSizeCode = 0;             // 0..3 = 32 << code bytes
    int baudMultiple = 0;               // baud / 9600
    std::string model, version, sensor; // 8 characters each, zero bytes left out
};

ModuleInfo ParseInfoPage(const std::array<uint8_t, 512> &page);

// The "Hardware information" text, lines ending in "\r\n", Chinese or English.
std::string HardwareInfoText(const ModuleInfo &info, bool chinese);

// "%02X" of each address byte in page order.
std::string AddressHex(const ModuleInfo &info);

} // namespace cli
