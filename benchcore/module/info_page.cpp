/*
 * Numbers and names are picked from fixed offsets of the page, and the text functions work from
 * the resulting ModuleInfo alone. Values are taken as they stand, without a range check;
 * PacketSizeBytes is where an unknown size code turns into 0.
 */
#include "module/info_page.h"

#include <cstdio>

namespace benchcore {

namespace {

// High byte first: 0x03, 0xE8 gives 1000.
int Word(const uint8_t *page, int at) {
    return page[at] << 8 | page[at + 1];
}

std::string Characters(const uint8_t *page, int at) {
    std::string text;
    for (int i = at; i < at + 8; ++i) {
        const uint8_t byte = page[i];
        // A zero is skipped and does not end the text, so characters after it are still taken.
        if (byte == 0)
            continue;
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            // Two-byte UTF-8 form: 0xE9 becomes 0xC3, 0xA9. Eight page bytes can thus give up to
            // 16.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

} // namespace

// Reads up to byte 59, so a shorter buffer would be overrun.
ModuleInfo ParseInfoPage(const uint8_t *page) {
    ModuleInfo info;
    info.capacity = Word(page, 4);
    info.securityLevel = Word(page, 6);
    for (int i = 0; i < 4; ++i)
        info.address[i] = page[8 + i];
    info.packetSizeCode = Word(page, 12);
    info.baudMultiple = Word(page, 14);
    info.model = Characters(page, 28);
    info.version = Characters(page, 36);
    info.sensor = Characters(page, 52);
    return info;
}

std::string AddressHex(const ModuleInfo &info) {
    // Eight hex digits and the closing zero.
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", info.address[0], info.address[1],
                  info.address[2], info.address[3]);
    return text;
}

int PacketSizeBytes(int packetSizeCode) {
    // The range test also keeps the shift valid; code 2 gives 32 << 2 = 128.
    return packetSizeCode >= 0 && packetSizeCode <= 3 ? 32 << packetSizeCode : 0;
}

std::string HardwareInfoText(const ModuleInfo &info, bool chinese) {
    // Holds just the two number lines; the names are appended to text directly and cannot be cut
    // by this size.
    char line[64];
    std::string text;
    std::snprintf(line, sizeof line, chinese ? "指纹库大小: %d\r\n" : "DataBaseSize: %d\r\n",
                  info.capacity);
    text += line;
    std::snprintf(line, sizeof line, chinese ? "安全等级: %d\r\n" : "SecureLevel:  %d\r\n",
                  info.securityLevel);
    text += line;
    text += chinese ? "设备地址: 0x" : "Address:    0x";
    text += AddressHex(info) + "\r\n";
    text += (chinese ? "产品型号: " : "ProductSN:    ") + info.model + "\r\n";
    text += (chinese ? "软件版本: " : "SoftwareVersion:") + info.version + "\r\n";
    text += (chinese ? "传感器名称: " : "SensorName:   ") + info.sensor + "\r\n";
    return text;
}

} // namespace benchcore
