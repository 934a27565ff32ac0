/*
 * Turns one layout into the forms in which the emulated system shows a USB device: binary
 * descriptors, a device node path, a sysfs path and the text handed to the testbed. The text is
 * built from the other three, so the ids and endpoints found in sysfs agree with those in the
 * descriptors. Nothing is stored between calls; the same layout gives the same result.
 */
#include "usb_descriptors.h"

#include <cstdio>

namespace emulated {

namespace {

void PutLe16(std::vector<uint8_t> &out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string out;
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        out += digits;
    }
    return out;
}

std::string Format(const char *format, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

std::vector<uint8_t> UsbDescriptors(const UsbModuleLayout &layout) {
    std::vector<uint8_t> out = {18, 1}; // device
    PutLe16(out, 0x0200);               // USB 2.0
    out.insert(out.end(), {layout.deviceClass, 0x00, 0x00, 64});
    PutLe16(out, layout.vendor);
    PutLe16(out, layout.product);
    PutLe16(out, 0x0100);
    out.insert(out.end(), {0, 0, 0, 1}); // no strings, one configuration

    const auto endpoints = static_cast<uint16_t>(layout.endpoints.size());
    out.insert(out.end(), {9, 2}); // configuration
    // Total length of the configuration: its own 9 bytes, 9 for the interface and 7 per endpoint.
    // The three default endpoints give 9 + 9 + 21 = 39, sent as 27 00. A descriptor added below
    // must be counted here too, since hosts read the set by this length.
    PutLe16(out, static_cast<uint16_t>(9 + 9 + 7 * endpoints));
    out.insert(out.end(), {1, 1, 0, 0x80, 50});
    out.insert(out.end(), {9, 4, 0, 0, static_cast<uint8_t>(endpoints), 0xFF, 0, 0, 0});
    for (const UsbEndpoint &e : layout.endpoints) {
        out.insert(out.end(), {7, 5, e.address, e.attributes});
        // Packet size 512 belongs to high-speed bulk and matches the speed=480 attribute; other
        // endpoints get 64 and a polling interval of 10.
        PutLe16(out, e.attributes == 2 ? 512 : 64);
        out.push_back(e.attributes == 2 ? 0 : 10);
    }
    return out;
}

std::string UsbDevnode(const UsbModuleLayout &layout) {
    return Format("/dev/bus/usb/%03d/%03d", layout.bus, layout.devnum);
}

std::string UsbSysPath(const UsbModuleLayout &layout) {
    std::string path = "/devices/pci0000:00/0000:00:14.0/usb" + std::to_string(layout.bus);
    if (layout.ports.empty())
        return path; // the root hub itself
    const std::string prefix = std::to_string(layout.bus) + "-";
    // Every hub on the way has its own folder: 1-1, then 1-1.4 inside it.
    size_t dot = 0;
    // For bus 1 and ports "1.4" the loop appends "/1-1", and the return adds "/1-1.4". The
    // increment moves the search past the dot just found; without it the loop would not end.
    while ((dot = layout.ports.find('.', dot)) != std::string::npos)
        path += "/" + prefix + layout.ports.substr(0, dot++);
    return path + "/" + prefix + layout.ports;
}

std::string UsbDescription(const UsbModuleLayout &layout) {
    std::string text;
    text += "P: " + UsbSysPath(layout) + "\n";
    // The N: line takes the node relative to /dev, so the five characters of "/dev/" are cut:
    // "bus/usb/001/004".
    text += "N: " + UsbDevnode(layout).substr(5) + "\n";
    text += "E: DEVNAME=" + UsbDevnode(layout) + "\n";
    text += "E: DEVTYPE=usb_device\n";
    text += "E: SUBSYSTEM=usb\n";
    text += "E: BUSNUM=" + Format("%03d", layout.bus) + "\n";
    text += "E: DEVNUM=" + Format("%03d", layout.devnum) + "\n";
    text += "E: PRODUCT=" + Format("%x/%x", layout.vendor, layout.product) + "/100\n";
    text += "A: busnum=" + std::to_string(layout.bus) + "\n";
    text += "A: devnum=" + std::to_string(layout.devnum) + "\n";
    text += "A: devpath=" + (layout.ports.empty() ? std::string("0") : layout.ports) + "\n";
    text += "A: idVendor=" + Format("%04x", layout.vendor) + "\n";
    text += "A: idProduct=" + Format("%04x", layout.product) + "\n";
    text += "A: bConfigurationValue=1\n";
    text += "A: bNumInterfaces= 1\n";
    text += "A: speed=480\n";
    text += "H: descriptors=" + Hex(UsbDescriptors(layout)) + "\n";
    return text;
}

} // namespace emulated
