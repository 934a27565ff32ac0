/*
 * Compares whole blocks from BuildUsbControlBlock with expected ones assembled byte by byte, for
 * different flags and transfer lengths.
 */
#include "links/usb_control_block.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

struct BlockCase {
    int flag;
    uint32_t length;
    uint8_t flagByte;
    uint8_t lengthLow;
    uint8_t lengthHigh;
};

TEST(UsbControlBlock, LaysOutFlagLengthAndFixedBytes) {
    const BlockCase cases[] = {
        {0, 12, 0x00, 0x0C, 0x00},     // command frame
        {1, 64, 0x01, 0x40, 0x00},     // answer read
        {1, 0x1234, 0x01, 0x34, 0x12}, // little-endian
        {1, 73728, 0x01, 0x00, 0x20},  // image: low 16 bits, 8192
        {1, 65536, 0x01, 0x00, 0x00},  // exactly 2^16 wraps to 0
        {1, 0xFFFFFFFF, 0x01, 0xFF, 0xFF},
        {7, 350, 0x01, 0x5E, 0x01}, // any non-zero flag travels as 1
        {-1, 512, 0x01, 0x00, 0x02},
    };
    for (const auto &c : cases) {
        // Starts from all zeros, so a stray value in an offset not set below also fails the
        // comparison. Bytes 2 and 3 hold the low 16 bits of the length: 73728 is 0x12000, which
        // leaves 0x2000, stored as 0x00 then 0x20.
        UsbControlBlock expected{};
        expected[0] = c.flagByte;
        expected[2] = c.lengthLow;
        expected[3] = c.lengthHigh;
        expected[6] = 0x02;
        expected[8] = 0x01;
        EXPECT_EQ(BuildUsbControlBlock(c.flag, c.length), expected)
            << "flag " << c.flag << " length " << c.length;
    }
    EXPECT_EQ(kUsbControlBlockSize, 74u);
}

} // namespace
} // namespace vantor
