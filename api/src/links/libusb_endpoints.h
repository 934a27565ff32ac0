// Picks the module's bulk pipes from its interface descriptor.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <optional>

namespace vantor {

struct BulkEndpoints {
    uint8_t out = 0; // endpoint address, direction bit clear
    uint8_t in = 0;  // endpoint address, direction bit set
};

// The first bulk OUT and the first bulk IN endpoint of the interface setting; interrupt and
// isochronous endpoints are skipped. nullopt unless both exist.
std::optional<BulkEndpoints> FindBulkEndpoints(const libusb_interface_descriptor &setting);

} // namespace vantor
