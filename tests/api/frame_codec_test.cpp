// The frame codec: bodies, frames and checksums, byte for byte.
#include "core/exchange.h"
#include "core/frame.h"
#include "peers/frames.h"

#include <gtest/gtest.h>

using namespace vantor;
using peers::Bytes;

namespace {

// Runs the two library steps in order, body first and then frame. The checks are EXPECT, so a
// refusal marks the test failed but the function still returns.
Bytes Encode(uint32_t address, uint8_t id, const Bytes &payload) {
    Body body;
    body.clear();
    EXPECT_TRUE(MakeBody(id, payload.data(), int(payload.size()), body));
    uint8_t frame[kMaxFrame];
    int length = 0;
    EXPECT_TRUE(EncodeFrame(address, body, frame, &length));
    return Bytes(frame, frame + length);
}

struct EncodeCase {
    const char *name;
    uint32_t address;
    uint8_t id;
    Bytes payload;
    Bytes frame;
};

TEST(FrameCodec, EncodesWorkedExamples) {
    // The checksum runs from the identifier to the end of the payload. Search:
    // 01+00+08+04+01+00+00+03+E8 = F9. The third case has another address, yet its sum is just
    // 01+00+03+03 = 07, so the address stays out of it.
    const EncodeCase cases[] = {
        {"capture",
         0xFFFFFFFF,
         0x01,
         {0x01},
         {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x01, 0x00, 0x05}},
        {"search",
         0xFFFFFFFF,
         0x01,
         {0x04, 0x01, 0x00, 0x00, 0x03, 0xE8},
         {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x08, 0x04, 0x01, 0x00, 0x00, 0x03, 0xE8,
          0x00, 0xF9}},
        {"match at address 1",
         0x00000001,
         0x01,
         {0x03},
         {0xEF, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x03, 0x03, 0x00, 0x07}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Encode(c.address, c.id, c.payload), c.frame) << c.name;
}

// The length field counts the payload and the two checksum bytes: 128 + 2 = 130 = 0x82. The
// checksum is 2 + 130 + 128 * 255 = 32772 = 0x8004, high byte first.
TEST(FrameCodec, DataPacketOf128FfBytesHasLengthAndChecksum) {
    Bytes frame = Encode(0xFFFFFFFF, kIdData, Bytes(128, 0xFF));
    ASSERT_EQ(frame.size(), 139u);
    EXPECT_EQ(frame[7], 0x00);
    EXPECT_EQ(frame[8], 0x82);
    EXPECT_EQ(frame[137], 0x80);
    EXPECT_EQ(frame[138], 0x04);
}

TEST(FrameCodec, LargestPayloadFitsAndOneMoreIsRefused) {
    // A frame adds 11 bytes to its payload: nine before it and two of checksum. So 339 gives 350,
    // and 340 would need 351.
    EXPECT_EQ(Encode(0xFFFFFFFF, kIdData, Bytes(339, 0x11)).size(), 350u);
    Body body;
    body.clear();
    Bytes over(340, 0x11);
    EXPECT_FALSE(MakeBody(kIdData, over.data(), int(over.size()), body));
}

TEST(FrameCodec, MakeBodyAcceptsOnlyHostIdentifiers) {
    const uint8_t payload[] = {0};
    Body body;
    // 0x07 marks an answer, which comes from the module, so a host body may not carry it.
    for (int id : {0x00, 0x03, 0x07, 0x09, 0xFF}) {
        body.clear();
        EXPECT_FALSE(MakeBody(uint8_t(id), payload, 1, body)) << id;
    }
    for (int id : {0x01, 0x02, 0x08}) {
        body.clear();
        EXPECT_TRUE(MakeBody(uint8_t(id), payload, 1, body)) << id;
    }
}

TEST(FrameCodec, ChecksumKeepsLow16Bits) {
    Bytes many(300, 0xFF); // 300 * 255 = 76500 = 0x12AD4
    EXPECT_EQ(Checksum(many.data(), int(many.size())), 0x2AD4);
}

TEST(FrameCodec, CheckAnswerByIdentifier) {
    Body body;
    body.clear();
    // Byte 0 holds the identifier and byte 3, after the two length bytes, the confirmation code. A
    // differing identifier gives -3; a data body gives 0 even though byte 3 still holds 9.
    body.bytes[0] = kIdAnswer;
    body.bytes[3] = 9;
    EXPECT_EQ(CheckAnswer(kIdAnswer, body), 9);
    EXPECT_EQ(CheckAnswer(kIdData, body), -3);
    body.bytes[0] = kIdData;
    EXPECT_EQ(CheckAnswer(kIdData, body), 0);
    EXPECT_EQ(CheckAnswer(kIdAnswer, body), -3);
}

// 1000 and 8000 pass through unchanged, while 0 becomes 2000 and 160000 becomes 1.
TEST(FrameCodec, ControlStepWaitFollowsReceiveLimit) {
    EXPECT_EQ(ControlWaitForTimeout(0), 2000);
    EXPECT_EQ(ControlWaitForTimeout(160000), 1);
    EXPECT_EQ(ControlWaitForTimeout(8000), 8000);
    EXPECT_EQ(ControlWaitForTimeout(1000), 1000);
}

// Codes 0 to 3 double from 32; the others tried here, -1 included, fall back to 128, the size of
// code 2.
TEST(FrameCodec, PacketSizeCodes) {
    const std::pair<int, int> cases[] = {{0, 32},  {1, 64},   {2, 128}, {3, 256},
                                         {7, 128}, {-1, 128}, {4, 128}};
    for (auto [code, size] : cases)
        EXPECT_EQ(PacketSizeOfCode(code), size) << code;
}

} // namespace
