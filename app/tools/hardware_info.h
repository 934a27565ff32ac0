// The hardware information of a module, taken from its 512-byte information page.
#pragma once

#include <QString>

namespace pb {

struct HardwareInfo {
    QString chinese;
    QString english;
    int capacity = 0;
    int securityLevelIndex = 0; // level - 1
    int packetSizeIndex = 0;    // the packet-size code
    int baudSettingIndex = 0;   // index of the baud multiple (an unknown multiple gives 0)
};

HardwareInfo ParseInformationPage(const unsigned char *page512);

} // namespace pb
