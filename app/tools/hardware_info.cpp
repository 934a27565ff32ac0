#include "hardware_info.h"

#include "../shell/hex_and_baud.h"

namespace pb {

namespace {

int BigEndian16(const unsigned char *bytes) {
    return (bytes[0] << 8) | bytes[1];
}

// The 8 bytes of a character field one at a time; a zero byte adds nothing.
QString CharacterField(const unsigned char *bytes) {
    QString text;
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != 0)
            text += QChar(static_cast<char16_t>(bytes[i]));
    return text;
}

} // namespace

HardwareInfo ParseInformationPage(const unsigned char *page) {
    HardwareInfo info;
    info.capacity = BigEndian16(page + 4);
    const int level = BigEndian16(page + 6);
    const int packetCode = BigEndian16(page + 12);
    const int baudMultiple = BigEndian16(page + 14);
    info.securityLevelIndex = level - 1;
    info.packetSizeIndex = packetCode;
    info.baudSettingIndex = ConvertBaud(baudMultiple, 1);

    QString address;
    for (int i = 8; i < 12; ++i)
        address += QString("%1").arg(page[i], 2, 16, QChar('0')).toUpper();
    const QString model = CharacterField(page + 28);
    const QString version = CharacterField(page + 36);
    const QString sensor = CharacterField(page + 52);

    info.chinese = QString::fromUtf8("指纹库大小: %1\r\n").arg(info.capacity) +
                   QString::fromUtf8("安全等级: %1\r\n").arg(level) +
                   QString::fromUtf8("设备地址: 0x") + address + "\r\n" +
                   QString::fromUtf8("产品型号: ") + model + "\r\n" +
                   QString::fromUtf8("软件版本: ") + version + "\r\n" +
                   QString::fromUtf8("传感器名称: ") + sensor + "\r\n";
    info.english = QString("DataBaseSize: %1\r\n").arg(info.capacity) +
                   QString("SecureLevel:  %1\r\n").arg(level) + "Address:    0x" + address +
                   "\r\n" + "ProductSN:    " + model + "\r\n" + "SoftwareVersion:" + version +
                   "\r\n" + "SensorName:   " + sensor + "\r\n";
    return info;
}

} // namespace pb
