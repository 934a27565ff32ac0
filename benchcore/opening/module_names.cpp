/*
 * Orders the serial rates to try, and turns device numbers into display names and, through the
 * library, port paths.
 */
#include "opening/module_names.h"

#include <VantorAPIEx.h>

#include <climits>

namespace benchcore {

std::vector<int> SerialTrialRates(int first) {
    std::vector<int> rates;
    if (first != 0)
        rates.push_back(first);
    // Skipping first here avoids trying it twice: 12 gives 12, 6, 4, 2, 1, while 0 gives 6, 12, 4,
    // 2, 1.
    for (int multiple : kBaudTrialOrder)
        if (multiple != first)
            rates.push_back(multiple);
    return rates;
}

std::string ModuleName(int deviceType, int number) {
    switch (deviceType) {
    case PS_DEVICE_USB: return "USB_No." + std::to_string(number);
    case PS_DEVICE_UDISK: return "UDisk_No." + std::to_string(number);
    case PS_DEVICE_SERIAL: return "Dev_COM" + std::to_string(number);
    default: return {};
    }
}

std::string SerialPortPath(int com) {
    char path[PATH_MAX];
    if (PSGetPortPath(nullptr, PS_DEVICE_SERIAL, com, path, sizeof path) != 0)
        return {};
    return path;
}

} // namespace benchcore
