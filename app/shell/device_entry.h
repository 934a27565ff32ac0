// The program's record of one opened module, and the list of them in opening order.
#pragma once

#include <QString>
#include <cstdint>
#include <list>
#include <memory>

#include "VantorAPIEx.h"

enum DeviceType : std::int32_t { kDeviceUsb = 0, kDeviceCom = 1, kDeviceUDisk = 2 };

struct DeviceEntry {
    // For a COM module the link behind the handle is already closed (the reopen rule).
    DeviceHandle handle = nullptr;
    std::int32_t deviceType = kDeviceUsb;
    std::int32_t portNumber = 1; // COM index + 1
    std::int32_t deviceId = 0;
    std::uint32_t password = 0;
    std::uint32_t address = 0;
    QString name;
    QString infoChinese;
    QString infoEnglish;
    std::int32_t baudMultiplier = 1;
    std::int32_t packetSizeIndex = 0;
    std::int32_t securityLevel = 0;
    std::int32_t libraryCapacity = 0;
};

// Owns its records; addresses of records stay valid while they are listed.
using DeviceEntryList = std::list<std::unique_ptr<DeviceEntry>>;
