// Opening, closing and counting modules on the three link kinds.
#include "core/last_error.h"
#include "core/library_state.h"
#include "links/libusb_channel.h"
#include "links/sg_channel.h"
#include "links/socket_channel.h"
#include "links/termios_port.h"

#include <VantorAPIEx.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace vantor {
namespace {

constexpr const char *kVirtualUsbVariable = "VANTOR_VIRTUAL_USB";
constexpr const char *kVirtualUDiskVariable = "VANTOR_VIRTUAL_UDISK";
// The header's -1 for a link that could not be opened (PSGetLastErrorText says why).
constexpr int kOpenFailed = PS_ERR_SEND;
constexpr int kLowestComPort = 1, kHighestComPort = 16;
constexpr int kBaudUnit = 9600, kHighestBaudMultiple = 48;

// Where module `index` of the kind is: real modules come first, then the virtual ones in the
// order of their variable.
struct BlockModulePlace {
    bool exists = false;
    bool real = false;
    int realIndex = 0;  // a real module's index among the real ones
    std::string socket; // a virtual module's socket
};

BlockModulePlace PlaceOf(LinkKind kind, int index) {
    BlockModulePlace place;
    if (index < 0)
        return place;
    const bool usb = kind == LinkKind::Usb;
    const int real = usb ? CountLibusbModules() : CountSgModules();
    if (index < real) {
        place.exists = place.real = true;
        place.realIndex = index;
        return place;
    }
    const auto paths = VirtualModulePaths(usb ? kVirtualUsbVariable : kVirtualUDiskVariable);
    const size_t virtualIndex = static_cast<size_t>(index - real);
    if (virtualIndex < paths.size()) {
        place.exists = true;
        place.socket = paths[virtualIndex];
    }
    return place;
}

std::unique_ptr<BlockChannel> OpenBlockModule(LinkKind kind, int index) {
    const bool usb = kind == LinkKind::Usb;
    const BlockModulePlace place = PlaceOf(kind, index);
    if (!place.exists) {
        if (usb)
            SetLastError("find USB module " + std::to_string(index) + " (counted from 0)", ENODEV);
        else
            NoteSgModuleMissing(index);
        return nullptr;
    }
    if (place.real)
        return usb ? OpenLibusbModule(place.realIndex) : OpenSgModule(place.realIndex);
    return OpenSocketChannel(place.socket, usb);
}

std::unique_ptr<SerialPort> OpenSerialModule(int portNumber, int portParameter) {
    if (portNumber < kLowestComPort || portNumber > kHighestComPort) {
        SetLastError("open COM" + std::to_string(portNumber) + " (ports are COM1 to COM16)",
                     EINVAL);
        return nullptr;
    }
    if (portParameter < 1 || portParameter > kHighestBaudMultiple) {
        SetLastError("open COM" + std::to_string(portNumber) + " at " +
                         std::to_string(portParameter) + " x 9600 baud",
                     EINVAL);
        return nullptr;
    }
    return OpenTermiosPort(SerialPathOfPort(portNumber), portParameter * kBaudUnit);
}

// The port path of module `index` of the kind, counted as OpenBlockModule counts them.
std::string BlockModulePortPath(LinkKind kind, int index) {
    const BlockModulePlace place = PlaceOf(kind, index);
    if (!place.exists || !place.real)
        return place.socket;
    return kind == LinkKind::Usb ? LibusbModulePortPath(place.realIndex)
                                 : SgModulePortPath(place.realIndex);
}

int CountVirtual(const char *variable) {
    return static_cast<int>(VirtualModulePaths(variable).size());
}

} // namespace
} // namespace vantor

using namespace vantor;

int PSOpenDeviceEx(DeviceHandle *handle, int deviceType, int portNumber, int portParameter,
                   int packetSizeCode, int deviceIndex) {
    SetImageLayoutKind(deviceType);
    ClearLastError();
    if (handle == nullptr)
        return PS_ERR_ARGUMENT;
    auto link = std::unique_ptr<Link>(new (std::nothrow) Link);
    if (!link)
        return PS_ERR_MEMORY;
    link->packetSize = PacketSizeOfCode(packetSizeCode);
    switch (deviceType) {
    case PS_DEVICE_USB:
    case PS_DEVICE_UDISK:
        link->kind = deviceType == PS_DEVICE_USB ? LinkKind::Usb : LinkKind::UDisk;
        link->block = OpenBlockModule(link->kind, deviceIndex);
        if (!link->block)
            return kOpenFailed;
        break;
    case PS_DEVICE_SERIAL:
        link->kind = LinkKind::Serial;
        link->serial = OpenSerialModule(portNumber, portParameter);
        if (!link->serial)
            return kOpenFailed;
        break;
    default:
        SetLastError("open device type " + std::to_string(deviceType), EINVAL);
        return kOpenFailed;
    }
    *handle = link.release();
    return PS_OK;
}

int PSCloseDeviceEx(DeviceHandle handle) {
    if (handle == nullptr)
        return PS_ERR_SEND;
    delete LinkOf(handle); // closes the port or the channels
    return PS_OK;
}

int PSGetUSBDevNum(int *count) {
    if (count == nullptr)
        return PS_ERR_ARGUMENT;
    *count = CountLibusbModules() + CountVirtual(kVirtualUsbVariable);
    return PS_OK;
}

int PSGetUDiskNum(int *count) {
    if (count == nullptr)
        return PS_ERR_ARGUMENT;
    *count = CountSgModules() + CountVirtual(kVirtualUDiskVariable);
    return PS_OK;
}

int PSGetPortPath(DeviceHandle handle, int deviceType, int deviceIndex, char *path, int size) {
    if (path == nullptr || size < 1)
        return PS_ERR_ARGUMENT;
    path[0] = '\0';
    std::string port;
    if (handle != nullptr) {
        const Link *link = LinkOf(handle);
        if (link == nullptr || link->isSerial() || !link->block)
            return PS_ERR_ARGUMENT;
        port = link->block->portPath();
    } else if (deviceType == PS_DEVICE_SERIAL) {
        // The one place that says which path COM n opens: programs ask here.
        if (deviceIndex < kLowestComPort || deviceIndex > kHighestComPort)
            return -4;
        port = SerialPathOfPort(deviceIndex);
    } else if (deviceType == PS_DEVICE_USB || deviceType == PS_DEVICE_UDISK) {
        const LinkKind kind = deviceType == PS_DEVICE_USB ? LinkKind::Usb : LinkKind::UDisk;
        const int count = kind == LinkKind::Usb
                              ? CountLibusbModules() + CountVirtual(kVirtualUsbVariable)
                              : CountSgModules() + CountVirtual(kVirtualUDiskVariable);
        if (deviceIndex < 0 || deviceIndex >= count)
            return PS_ERR_ARGUMENT;
        port = BlockModulePortPath(kind, deviceIndex);
    } else {
        return PS_ERR_ARGUMENT;
    }
    if (port.empty())
        return PS_ERR_SEND;
    if (port.size() + 1 > static_cast<size_t>(size))
        return PS_ERR_ARGUMENT;
    std::memcpy(path, port.c_str(), port.size() + 1);
    return PS_OK;
}
