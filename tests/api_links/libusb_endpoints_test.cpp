/*
 * Checks which endpoints FindBulkEndpoints picks from an interface setting. Descriptors are built
 * in memory, so no USB device is needed. Each table row goes through Find, and its result is
 * compared with the expected pair, or with no result when one direction lacks a bulk endpoint.
 */
#include "links/libusb_endpoints.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantor {
namespace {

// Bit 7 of the address gives the direction: 0x81 is an IN endpoint, 0x01 an OUT endpoint.
libusb_endpoint_descriptor Endpoint(uint8_t address, uint8_t type) {
    libusb_endpoint_descriptor endpoint{};
    endpoint.bLength = LIBUSB_DT_ENDPOINT_SIZE;
    endpoint.bDescriptorType = LIBUSB_DT_ENDPOINT;
    endpoint.bEndpointAddress = address;
    endpoint.bmAttributes = type;
    endpoint.wMaxPacketSize = 64;
    return endpoint;
}

// The setting only borrows the vector's array, which has to live until the call returns.
std::optional<BulkEndpoints> Find(const std::vector<libusb_endpoint_descriptor> &endpoints) {
    libusb_interface_descriptor setting{};
    setting.bNumEndpoints = static_cast<uint8_t>(endpoints.size());
    setting.endpoint = endpoints.data();
    return FindBulkEndpoints(setting);
}

constexpr uint8_t kBulk = LIBUSB_TRANSFER_TYPE_BULK;
constexpr uint8_t kInterrupt = LIBUSB_TRANSFER_TYPE_INTERRUPT;
// The transfer type is the low two bits of the attributes; here the byte is 0x05, so the type has
// to be masked out.
constexpr uint8_t kIso = LIBUSB_TRANSFER_TYPE_ISOCHRONOUS | 0x04; // with a sync-type bit

struct EndpointCase {
    const char *name;
    std::vector<libusb_endpoint_descriptor> endpoints;
    bool found;
    uint8_t out;
    uint8_t in;
};

TEST(LibusbEndpoints, TakesTheFirstBulkOutAndIn) {
    const EndpointCase cases[] = {
        {"plain pair", {Endpoint(0x01, kBulk), Endpoint(0x81, kBulk)}, true, 0x01, 0x81},
        {"in listed first", {Endpoint(0x82, kBulk), Endpoint(0x02, kBulk)}, true, 0x02, 0x82},
        {"skips others",
         {Endpoint(0x81, kInterrupt), Endpoint(0x03, kIso), Endpoint(0x04, kBulk),
          Endpoint(0x85, kBulk)},
         true,
         0x04,
         0x85},
        {"first of each",
         {Endpoint(0x02, kBulk), Endpoint(0x86, kBulk), Endpoint(0x03, kBulk),
          Endpoint(0x87, kBulk)},
         true,
         0x02,
         0x86},
        {"out only", {Endpoint(0x01, kBulk), Endpoint(0x81, kInterrupt)}, false, 0, 0},
        {"in only", {Endpoint(0x81, kBulk)}, false, 0, 0},
        {"no endpoints", {}, false, 0, 0},
    };
    for (const auto &c : cases) {
        const auto found = Find(c.endpoints);
        ASSERT_EQ(found.has_value(), c.found) << c.name;
        // Rows without a result leave out and in at 0, and those zeros are not compared.
        if (found) {
            EXPECT_EQ(found->out, c.out) << c.name;
            EXPECT_EQ(found->in, c.in) << c.name;
        }
    }
}

} // namespace
} // namespace vantor
