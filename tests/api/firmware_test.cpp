// Burning a code image: byte swapping, the serial stream, the USB block and the answers.
#include "fixtures.h"
#include "stream_script.h"

using peers::Answer;
using peers::Bytes;

namespace {

using SerialBurn = SerialModule;

TEST_F(SerialBurn, ReadyAnswerStartsTheStreamAndTheFinalAnswerIsReturned) {
    // The fixture's handle is closed first because a port can be held only once; size code 3 then
    // gives 256-byte packets.
    PSCloseDeviceEx(handle);
    ASSERT_EQ(PSOpenDeviceEx(&handle, PS_DEVICE_SERIAL, kTestCom, 6, 3, 0), 0); // 256-byte packets
    // Plays the module's side: the command is answered with 0xF0 for ready, the data packets with
    // nothing, and the last packet with the final result.
    peer->setHandler([](const peers::ParsedFrame &f) -> Bytes {
        if (f.id == 0x01)
            return Answer(0xF0);
        return f.id == 0x08 ? Answer(0) : Bytes{};
    });
    // 65792 is 257 times 256 and does not fit in 16 bits, where it would shrink to 256, so a
    // length cut short would be noticed.
    Bytes code = Pattern(65792);
    Bytes swapped = code;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(PSBurnCode(handle, kAnyAddress, 2, code.data(), int(code.size())), 0);
    EXPECT_EQ(code, swapped); // the caller's image is left swapped
    auto sent = frames();
    ASSERT_EQ(sent.size(), 1u + 257u);
    EXPECT_EQ(sent[0].payload, (Bytes{0x1A, 0x02}));
    Bytes streamed;
    for (size_t i = 1; i < sent.size(); ++i) {
        // Frame 0 is the command, frames 1 to 256 are data and frame 257 closes the stream.
        EXPECT_EQ(sent[i].id, i < 257 ? 0x02 : 0x08);
        EXPECT_EQ(sent[i].payload.size(), 256u);
        streamed = peers::Concat({streamed, sent[i].payload});
    }
    EXPECT_EQ(streamed, swapped);
}

TEST_F(SerialBurn, OtherFirstAnswersEndTheBurnAtOnce) {
    unsigned char code[3] = {0x12, 0x34, 0x56};
    answerAll(Answer(0xF1));
    EXPECT_EQ(PSUpdatOnline(handle, kAnyAddress, code, 3), 0xF1);
    // Only whole pairs are swapped, so the odd third byte stays where it is. The swap shows in the
    // caller's buffer even though the module refused the burn.
    EXPECT_EQ(Bytes(code, code + 3), (Bytes{0x34, 0x12, 0x56}));
    auto sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (Bytes{0x1A, 0x01}));
    // A null image gives -2 and sends nothing: the frame count stays at 1.
    EXPECT_EQ(PSBurnCode(handle, kAnyAddress, 0, nullptr, 3), -2);
    EXPECT_EQ(frames().size(), 1u);
}

using UsbBurn = UsbModule;

TEST_F(UsbBurn, ImageGoesAsOneZeroPaddedBlock) {
    answerAll({});
    Bytes code = Pattern(1000);
    Bytes swapped = code;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(PSBurnCode(handle, kAnyAddress, 1, code.data(), 1000), 0);
    auto writes = peer->writes();
    ASSERT_EQ(writes.size(), 5u);
    // The block is put together from the last four writes; the first one is not part of it.
    Bytes block;
    for (size_t i = 1; i < 5; ++i)
        block = peers::Concat({block, writes[i]});
    ASSERT_EQ(block.size(), 73728u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 1000), swapped);
    EXPECT_EQ(Bytes(block.begin() + 1000, block.end()), Bytes(73728 - 1000, 0));
    EXPECT_TRUE(readLengths().empty()); // no answer is read on USB
}

} // namespace
