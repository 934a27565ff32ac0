/*
 * Parses the raw page through the bench core, then turns its fields into zero-based box indexes
 * and a text in each language; a security level of 3, for instance, becomes index 2.
 */
#include "hardware_info.h"

#include "../shell/hex_and_baud.h"
#include "module/info_page.h"

namespace pb {

HardwareInfo ParseInformationPage(const unsigned char *page) {
    const benchcore::ModuleInfo fields = benchcore::ParseInfoPage(page);
    HardwareInfo info;
    info.capacity = fields.capacity;
    info.securityLevelIndex = fields.securityLevel - 1;
    info.packetSizeIndex = fields.packetSizeCode;
    info.baudSettingIndex = ConvertBaud(fields.baudMultiple, 1);
    info.chinese = QString::fromStdString(benchcore::HardwareInfoText(fields, true));
    info.english = QString::fromStdString(benchcore::HardwareInfoText(fields, false));
    return info;
}

} // namespace pb
