/*
 * Lays out the two SCSI command blocks byte by byte as plain values, without touching a device.
 */
#include "links/sg_commands.h"

namespace vantor {

std::array<uint8_t, 6> BuildInquiryCdb(uint8_t allocation) {
    return {0x12, 0x00, 0x00, 0x00, allocation, 0x00};
}

std::array<uint8_t, 10> BuildUdiskTransferCdb(UdiskDirection direction, uint32_t length) {
    std::array<uint8_t, 10> cdb{};
    cdb[0] = kUdiskOpcode;
    cdb[1] = static_cast<uint8_t>(direction);
    // The high byte goes first: a length of 73,728 (0x00012000) becomes 00 01 20 00.
    cdb[2] = static_cast<uint8_t>(length >> 24);
    cdb[3] = static_cast<uint8_t>(length >> 16);
    cdb[4] = static_cast<uint8_t>(length >> 8);
    cdb[5] = static_cast<uint8_t>(length);
    return cdb;
}

} // namespace vantor
