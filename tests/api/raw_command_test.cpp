// Any command and any frame: what goes on the wire (the frame built with its checksum, or the
// bytes exactly as given), the answer's payload handed back whole or cut to the caller's room,
// and the arguments refused before anything is sent.
#include "fixtures.h"

using peers::Answer;
using peers::Bytes;

namespace {

constexpr int kShortTimeoutMs = 300;
constexpr int kLongestFrame = 350;

using RawCommand = SerialModule;

TEST_F(RawCommand, BuildsTheFrameAndReturnsThePayload) {
    answerAll(Answer(0, {0x12, 0x34}));
    const unsigned char params[] = {0x01, 0x00, 0x2C};
    unsigned char answer[8] = {};
    int length = -1;
    EXPECT_EQ(
        PSRawCommand(handle, kAnyAddress, 0x06, params, 3, answer, sizeof answer, &length, 2000),
        0);
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(frames()[0].raw, peers::Frame(0x01, {0x06, 0x01, 0x00, 0x2C}));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(Bytes(answer, answer + 3), (Bytes{0x00, 0x12, 0x34}));
}

TEST_F(RawCommand, CutsTheAnswerToTheRoomGivenAndPassesCodesOn) {
    answerAll(Answer(0x0B, {0xAA, 0xBB, 0xCC}));
    unsigned char answer[2] = {0x55, 0x55};
    int length = 0;
    EXPECT_EQ(PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, answer, 2, &length, 2000), 0x0B);
    EXPECT_EQ(length, 4); // the whole payload's length, though only 2 bytes fitted
    EXPECT_EQ(Bytes(answer, answer + 2), (Bytes{0x0B, 0xAA}));
    // No room and no length asked for: the code alone.
    EXPECT_EQ(PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, nullptr, 0, nullptr, 2000), 0x0B);
}

TEST_F(RawCommand, NoAnswerAndWrongIdentifier) {
    answerAll({});
    int length = -1;
    EXPECT_EQ(
        PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, nullptr, 0, &length, kShortTimeoutMs),
        PS_ERR_RECEIVE);
    EXPECT_EQ(length, 0);
    peer->setHandler([](const peers::ParsedFrame &) { return peers::Frame(0x02, {0x00, 0x01}); });
    unsigned char answer[4] = {};
    EXPECT_EQ(PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, answer, 4, &length, 2000),
              PS_ERR_PACKET);
    EXPECT_EQ(length, 2); // the packet that came is still handed back
    EXPECT_EQ(answer[1], 0x01);
}

TEST_F(RawCommand, SendsAFrameExactlyAsGiven) {
    answerAll(Answer(0, {0x00, 0x05}));
    // A frame for another address with an extra parameter the module's own functions never send.
    const Bytes frame = peers::Frame(0x01, {0x1D, 0x77}, 0x12345678);
    unsigned char answer[8] = {};
    int length = 0;
    EXPECT_EQ(PSRawFrame(handle, frame.data(), static_cast<int>(frame.size()), answer,
                         sizeof answer, &length, 2000),
              0);
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(frames()[0].raw, frame);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(answer[2], 0x05);
}

TEST_F(RawCommand, RefusesArgumentsBeforeSending) {
    answerAll(Answer(0));
    unsigned char bytes[kLongestFrame + 1] = {};
    int length = -1;
    const struct {
        const char *name;
        int result;
    } cases[] = {
        {"instruction above 255",
         PSRawCommand(handle, kAnyAddress, 0x100, nullptr, 0, nullptr, 0, &length, 2000)},
        {"negative instruction",
         PSRawCommand(handle, kAnyAddress, -1, nullptr, 0, nullptr, 0, &length, 2000)},
        {"parameters without bytes",
         PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 2, nullptr, 0, &length, 2000)},
        {"parameters past one frame",
         PSRawCommand(handle, kAnyAddress, 0x1D, bytes, 339, nullptr, 0, &length, 2000)},
        {"room without a buffer",
         PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, nullptr, 4, &length, 2000)},
        {"no time limit",
         PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, nullptr, 0, &length, 0)},
        {"time limit past ten minutes",
         PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, nullptr, 0, &length, 600001)},
        {"empty frame", PSRawFrame(handle, bytes, 0, nullptr, 0, &length, 2000)},
        {"frame past 350 bytes",
         PSRawFrame(handle, bytes, kLongestFrame + 1, nullptr, 0, &length, 2000)},
        {"no frame", PSRawFrame(handle, nullptr, 12, nullptr, 0, &length, 2000)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result, PS_ERR_ARGUMENT) << c.name;
        EXPECT_EQ(length, 0) << c.name;
    }
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(PSRawCommand(nullptr, kAnyAddress, 0x1D, nullptr, 0, nullptr, 0, &length, 2000),
              PS_ERR_SEND);
}

using RawCommandUsb = UsbModule;

TEST_F(RawCommandUsb, OneBlockOutOneBlockBack) {
    answerAll({Answer(0, {0x00, 0x07})});
    unsigned char answer[8] = {};
    int length = 0;
    EXPECT_EQ(
        PSRawCommand(handle, kAnyAddress, 0x1D, nullptr, 0, answer, sizeof answer, &length, 2000),
        0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(answer[2], 0x07);
    // The notepad read takes the long answer read, as PSReadInfo does.
    const unsigned char page[] = {0x00};
    PSRawCommand(handle, kAnyAddress, 0x19, page, 1, answer, sizeof answer, &length, 2000);
    const std::vector<size_t> reads = readLengths();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], 64u);
    EXPECT_EQ(reads[1], 512u);
}

} // namespace
