// ports: the serial devices that exist, the COM numbers the library opens, and the USB and
// UDisk modules with the port each is attached at.
#include "commands.h"

#include "serial_devices.h"

#include "opening/module_names.h"

#include <sys/stat.h>

namespace cli {

void RunPorts(CommandContext &ctx) {
    std::vector<std::string> paths, stable;
    for (const SerialDevice &device : ListSerialDevices()) {
        paths.push_back(device.path);
        if (!device.stable.empty())
            stable.push_back(device.stable);
        ctx.report.Line("serial  " + device.path +
                        (device.stable.empty() ? "" : "  (" + device.stable + ")"));
    }
    std::vector<long long> present;
    for (int com = benchcore::kFirstCom; com <= benchcore::kLastCom; ++com) {
        std::string path = benchcore::SerialPortPath(com);
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
            present.push_back(com);
            ctx.report.Line("COM" + std::to_string(com) + "  " + path);
        }
    }
    int usb = 0, udisk = 0;
    PSGetUSBDevNum(&usb);
    PSGetUDiskNum(&udisk);
    ctx.report.Line("USB modules: " + std::to_string(usb));
    // The port of each module, for --usb-port and --udisk-port: a fixture keeps its port when
    // another one is empty, while the numbers shift.
    const auto listPorts = [&](int deviceType, int count) {
        std::vector<std::string> ports;
        for (int i = 0; i < count; ++i) {
            ports.push_back(PortPathOf(nullptr, deviceType, i));
            ctx.report.Line("  " + benchcore::ModuleName(deviceType, i) + "  port " +
                            (ports.back().empty() ? "unknown" : ports.back()));
        }
        return ports;
    };
    const std::vector<std::string> usbPorts = listPorts(PS_DEVICE_USB, usb);
    ctx.report.Line("UDisk modules: " + std::to_string(udisk));
    const std::vector<std::string> udiskPorts = listPorts(PS_DEVICE_UDISK, udisk);
    ctx.report.Field("usb_ports", usbPorts);
    ctx.report.Field("udisk_ports", udiskPorts);
    ctx.report.Field("serial", paths);
    ctx.report.Field("serial_by_id", stable);
    ctx.report.Field("com", present);
    ctx.report.Field("usb", static_cast<long long>(usb));
    ctx.report.Field("udisk", static_cast<long long>(udisk));
}

} // namespace cli
