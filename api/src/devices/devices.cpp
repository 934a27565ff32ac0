// Opening, closing and counting modules on the three link kinds.
#include "core/library_state.h"
#include "links/libusb_channel.h"
#include "links/sg_channel.h"
#include "links/socket_channel.h"
#include "links/termios_port.h"

#include <VantorAPIEx.h>

#include <new>

namespace vantor {
namespace {

constexpr const char *kVirtualUsbVariable = "VANTOR_VIRTUAL_USB";
constexpr const char *kVirtualUDiskVariable = "VANTOR_VIRTUAL_UDISK";

// Real modules come first, then the virtual ones in the order of their variable.
std::unique_ptr<BlockChannel> OpenBlockModule(LinkKind kind, int index) {
    // Rejected before the cast to size_t below, where a negative index would turn into a huge one.
    if (index < 0)
        return nullptr;
    const bool usb = kind == LinkKind::Usb;
    const int real = usb ? CountLibusbModules() : CountSgModules();
    if (index < real)
        return usb ? OpenLibusbModule(index) : OpenSgModule(index);
    const auto paths = VirtualModulePaths(usb ? kVirtualUsbVariable : kVirtualUDiskVariable);
    // Virtual modules are numbered on from the real ones: with 2 real modules, index 3 is the
    // second path in the variable.
    const size_t virtualIndex = static_cast<size_t>(index - real);
    if (virtualIndex >= paths.size())
        return nullptr;
    return OpenSocketChannel(paths[virtualIndex], usb);
}

// The port parameter is the baud rate in units of 9600: 12 gives 115200, and the upper limit of 48
// gives 460800. Ports are numbered from 1.
std::unique_ptr<SerialPort> OpenSerialModule(int portNumber, int portParameter) {
    if (portNumber < 1 || portNumber > 16 || portParameter < 1 || portParameter > 48)
        return nullptr;
    return OpenTermiosPort(SerialPathOfPort(portNumber), portParameter * 9600);
}

int CountVirtual(const char *variable) {
    return static_cast<int>(VirtualModulePaths(variable).size());
}

} // namespace
} // namespace vantor

using namespace vantor;

int PSOpenDeviceEx(DeviceHandle *handle, int deviceType, int portNumber, int portParameter,
                   int packetSizeCode, int deviceIndex) {
    // Recorded before any check, so a failed open changes the assumed image layout too.
    SetImageLayoutKind(deviceType);
    if (handle == nullptr)
        return -4;
    // The unique_ptr owns the record until release(), so each early return below frees it. The
    // caller's handle is written on success alone and keeps its old value after a failure.
    auto link = std::unique_ptr<Link>(new (std::nothrow) Link);
    if (!link)
        return -9;
    link->packetSize = PacketSizeOfCode(packetSizeCode);
    switch (deviceType) {
    case PS_DEVICE_USB:
    case PS_DEVICE_UDISK:
        link->kind = deviceType == PS_DEVICE_USB ? LinkKind::Usb : LinkKind::UDisk;
        link->block = OpenBlockModule(link->kind, deviceIndex);
        if (!link->block)
            return -1;
        break;
    case PS_DEVICE_SERIAL:
        link->kind = LinkKind::Serial;
        link->serial = OpenSerialModule(portNumber, portParameter);
        if (!link->serial)
            return -1;
        break;
    default: return -1;
    }
    *handle = link.release();
    return 0;
}

int PSCloseDeviceEx(DeviceHandle handle) {
    if (handle == nullptr)
        return -1;
    // The handle dangles after this and must not be passed to another call.
    delete LinkOf(handle); // closes the port or the channels
    return 0;
}

// Counts real plus virtual modules, the same two groups that OpenBlockModule numbers, so valid
// device indexes run from 0 to the count minus 1 while the set of modules stays the same.
int PSGetUSBDevNum(int *count) {
    if (count == nullptr)
        return -4;
    *count = CountLibusbModules() + CountVirtual(kVirtualUsbVariable);
    return 0;
}

int PSGetUDiskNum(int *count) {
    if (count == nullptr)
        return -4;
    *count = CountSgModules() + CountVirtual(kVirtualUDiskVariable);
    return 0;
}
