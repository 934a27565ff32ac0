/*
 * Scans one interface setting for its bulk endpoints and sorts them by direction, keeping the
 * first of each.
 */
#include "links/libusb_endpoints.h"

namespace vantor {

std::optional<BulkEndpoints> FindBulkEndpoints(const libusb_interface_descriptor &setting) {
    std::optional<uint8_t> out;
    std::optional<uint8_t> in;
    for (int i = 0; i < setting.bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor &endpoint = setting.endpoint[i];
        if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
            continue;
        const bool isIn =
            (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
        // Later endpoints of a direction already filled are ignored: bulk addresses 0x81, 0x02,
        // 0x83 give in 0x81 and out 0x02.
        std::optional<uint8_t> &slot = isIn ? in : out;
        if (!slot)
            slot = endpoint.bEndpointAddress;
    }
    if (!out || !in)
        return std::nullopt;
    return BulkEndpoints{*out, *in};
}

} // namespace vantor
