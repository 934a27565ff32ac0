/*
 * Decodes fields at fixed offsets of the 512-byte page and renders them as text. ParseInfoPage
 * joins byte pairs through Word and gathers eight-byte strings through Characters;
 * HardwareInfoText then works from the resulting ModuleInfo alone and uses AddressHex for the
 * address. The offsets are not checked at run time, so a new field must end inside the page.
 */
#include "info_page.h"

#include <cstdio>

namespace cli {

namespace {

// The high byte comes first: 0x01 0x2C gives 1 << 8 | 44 = 300.
int Word(const std::array<uint8_t, 512> &page, int at) {
    return page[at] << 8 | page[at + 1];
}

// The character fields are taken byte by byte; a zero byte adds nothing.
std::string Characters(const std::array<uint8_t, 512> &page, int at) {
    std::string text;
    for (int i = at; i < at + 8; ++i)
        if (page[i] != 0)
            text += static_cast<char>(page[i]);
    return text;
}

} // namespace

ModuleInfo ParseInfoPage(const std::array<uint8_t, 512> &page) {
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
    // Eight digits and the terminating zero; %02X keeps leading zeros, so the length is fixed.
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", info.address[0], info.address[1],
                  info.address[2], info.address[3]);
    return text;
}

std::string HardwareInfoText(const ModuleInfo &info, bool chinese) {
    char line[64];
    std::string text;
    // Only the numbers go through line; the module's strings are appended to text directly, so the
    // buffer does not limit them.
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

} // namespace cli
