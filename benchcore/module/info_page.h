// The module's 512-byte information page: the fields a bench shows and the hardware
// information text built from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace benchcore {

constexpr size_t kInfoPageBytes = 512;

struct ModuleInfo {
    int capacity = 0;      // template pages of the library
    int securityLevel = 0; // 1..5
    std::array<uint8_t, 4> address{};
    int packetSizeCode = 0; // 0..3 = 32 << code bytes
    int baudMultiple = 0;   // baud / 9600
    // 8 bytes each, taken one character per byte (U+0000..U+00FF) as UTF-8; zero bytes add
    // nothing.
    std::string model, version, sensor;
};

ModuleInfo ParseInfoPage(const uint8_t *page512);
inline ModuleInfo ParseInfoPage(const std::array<uint8_t, kInfoPageBytes> &page) {
    return ParseInfoPage(page.data());
}

// "%02X" of each address byte in page order.
std::string AddressHex(const ModuleInfo &info);

// The data packet size in bytes for the page's code, 0 for a code outside 0..3.
int PacketSizeBytes(int packetSizeCode);

// The "Hardware information" text in Chinese or English, six lines each ending in "\r\n".
std::string HardwareInfoText(const ModuleInfo &info, bool chinese);

} // namespace benchcore
