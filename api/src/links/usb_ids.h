// Which USB devices are modules: the vendor:product pairs of VANTOR_USB_IDS and the order in
// which matching devices are numbered. Pure functions, no libusb calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantor {

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool operator==(const UsbId &) const = default;
};

// Parses "vvvv:pppp[,vvvv:pppp...]": exactly four hex digits on each side of the colon, entries
// separated by commas, blanks around an entry allowed. nullopt when the text is empty or any
// entry is malformed: a half-understood list must not select devices nobody asked for.
std::optional<std::vector<UsbId>> ParseUsbIds(std::string_view text);

// The configured ids, read from VANTOR_USB_IDS now; empty when unset, empty or malformed.
std::vector<UsbId> ConfiguredUsbIds();

bool UsbIdListed(const std::vector<UsbId> &ids, UsbId id);

// What enumeration needs to know of one attached device.
struct UsbDeviceSummary {
    UsbId id;
    uint8_t bus = 0;
    std::vector<uint8_t> portPath; // port numbers from the root hub down
};

// Positions (into `devices`) of the modules among them, in a stable order (bus, then port
// path) so that a count and a later open by index agree on which module is which.
std::vector<size_t> OrderedModules(const std::vector<UsbDeviceSummary> &devices,
                                   const std::vector<UsbId> &ids);

} // namespace vantor
