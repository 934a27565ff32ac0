/*
 * Compares the command blocks built for SCSI transfers and inquiries byte by byte with literal
 * arrays; nothing is sent to a device.
 */
#include "links/sg_commands.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

using Cdb10 = std::array<uint8_t, 10>;

TEST(SgCommands, TransferCdbCarriesDirectionAndBigEndianLength) {
    struct Case {
        UdiskDirection direction;
        uint32_t length;
        Cdb10 expected;
    };
    // Bytes 2 to 5 carry the length, highest byte first: 36864 is 0x9000 and appears as 00 00 90
    // 00. The last two rows fill all four bytes, so a swapped or cut-off byte would show.
    const Case cases[] = {
        {UdiskDirection::Write, 12, {0xEF, 0x01, 0x00, 0x00, 0x00, 0x0C, 0, 0, 0, 0}},
        {UdiskDirection::Read, 64, {0xEF, 0x02, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0}},
        {UdiskDirection::Read, 512, {0xEF, 0x02, 0x00, 0x00, 0x02, 0x00, 0, 0, 0, 0}},
        {UdiskDirection::Read, 36864, {0xEF, 0x02, 0x00, 0x00, 0x90, 0x00, 0, 0, 0, 0}},
        {UdiskDirection::Write, 18432, {0xEF, 0x01, 0x00, 0x00, 0x48, 0x00, 0, 0, 0, 0}},
        {UdiskDirection::Write, 65536, {0xEF, 0x01, 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0}},
        {UdiskDirection::Write, 0x12345678, {0xEF, 0x01, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0}},
        {UdiskDirection::Read, 0xFFFFFFFF, {0xEF, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildUdiskTransferCdb(c.direction, c.length), c.expected) << c.length;
}

TEST(SgCommands, InquiryCdb) {
    // The allocation length sits in byte 4; 255 is the most that this byte can hold.
    EXPECT_EQ(BuildInquiryCdb(36), (std::array<uint8_t, 6>{0x12, 0, 0, 0, 36, 0}));
    EXPECT_EQ(BuildInquiryCdb(255), (std::array<uint8_t, 6>{0x12, 0, 0, 0, 255, 0}));
}

} // namespace
} // namespace vantor
