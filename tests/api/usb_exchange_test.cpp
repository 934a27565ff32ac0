// The command exchange over a real virtual-USB socket: control steps, bulk transfers and the
// looser checks of a block link.
#include "fixtures.h"

#include "core/library_state.h"
#include "links/block_io.h"

using peers::Answer;
using peers::Bytes;

namespace {

using UsbExchange = UsbModule;

// Calls the library through a handle whose far end is a scripted peer, then compares the result
// codes with the peer's own record of what crossed the link. Answers are set before a call. The
// events come back in the order they happened, so one command shows up as control, write, control,
// read. UDiskExchange reuses the same helpers with the udisk flag set and expects the same kind of
// frame to travel with no control blocks.
TEST_F(UsbExchange, CommandIsAnnouncedWrittenAndAnswered) {
    answerAll({Answer(0)});
    EXPECT_EQ(PSGetImage(handle, kAnyAddress), 0);
    auto events = peer->events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, 'C');
    EXPECT_EQ(events[1].type, 'W');
    EXPECT_EQ(events[2].type, 'C');
    EXPECT_EQ(events[3].type, 'R');
    Bytes command(74, 0);
    command[2] = 12; // the frame length
    command[6] = 2;
    command[8] = 1;
    EXPECT_EQ(events[0].payload, command);
    // The last two bytes are the sum of the bytes from the seventh on: 01 + 00 + 03 + 01 = 0005h.
    EXPECT_EQ(events[1].payload,
              (Bytes{0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x01, 0x00, 0x05}));
    // The block before the read differs from the first in two places: byte 0 is 1, and byte 2
    // holds the 64 bytes asked for instead of the frame's 12.
    Bytes read(74, 0);
    read[0] = 1;
    read[2] = 64;
    read[6] = 2;
    read[8] = 1;
    EXPECT_EQ(events[2].payload, read);
    EXPECT_EQ(readLengths(), (std::vector<size_t>{64}));
}

TEST_F(UsbExchange, ChecksumIsNotTestedButHeaderAndIdentifierAre) {
    Bytes badSum = Answer(0);
    badSum.back() ^= 1;
    struct Case {
        const char *name;
        Bytes block;
        int result;
    };
    // In the length case, 30h claims 48 bytes after the length field, but the block ends after
    // one.
    const Case cases[] = {
        {"checksum off by one", badSum, 0},
        {"identifier 02", peers::Frame(0x02, {0x00}), -3},
        {"no header", Bytes{0xEE, 0x01, 0, 0, 0, 0, 0x07, 0x00, 0x03, 0x00, 0x00, 0x0A}, -2},
        {"length beyond the bytes read", Bytes{0xEF, 0x01, 0, 0, 0, 0, 0x07, 0x00, 0x30, 0x00}, -2},
        {"length field 0", Bytes{0xEF, 0x01, 0, 0, 0, 0, 0x07, 0x00, 0x00, 0x00, 0x00}, -2},
        {"code passed through", Answer(0x18), 0x18},
    };
    for (const Case &c : cases) {
        answerAll({c.block});
        EXPECT_EQ(PSEmpty(handle, kAnyAddress), c.result) << c.name;
    }
}

TEST_F(UsbExchange, FailedControlStepBeforeACommandClosesTheOutChannel) {
    answerAll({Answer(0)});
    peer->setControlStatus(1);
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -1);
    // The control steps work again from here, yet the second command still fails. Only closing and
    // opening the device brings the exchange back.
    peer->setControlStatus(0);
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -1);
    EXPECT_EQ(peer->writes().size(), 0u);
    PSCloseDeviceEx(handle);
    ASSERT_EQ(PSOpenDeviceEx(&handle, PS_DEVICE_USB, 1, 6, 2, 0), 0);
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), 0);
}

TEST_F(UsbExchange, MissingAnswerFailsAfterTwelveReadAttempts) {
    answerAll({});
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -2);
    EXPECT_EQ(readLengths().size(), 12u);
}

TEST_F(UsbExchange, BulkLengthLimits) {
    vantor::Link &link = *vantor::LinkOf(handle);
    // One byte more than the largest length accepted, so 65537 can be tried with a buffer that
    // really has the room.
    std::vector<uint8_t> buffer(65537);
    EXPECT_EQ(vantor::UsbBulkRead(link, buffer.data(), 0), vantor::kBulkBadLength);
    EXPECT_EQ(vantor::UsbBulkRead(link, buffer.data(), 65537), vantor::kBulkBadLength);
    EXPECT_EQ(vantor::UsbBulkWrite(link, buffer.data(), 0), vantor::kBulkBadLength);
    // Bad lengths are refused before anything reaches the peer.
    EXPECT_EQ(peer->events().size(), 0u);
    peer->setHandler([](const Bytes &) { return std::vector<Bytes>{Bytes(65536, 0x5A)}; });
    ASSERT_EQ(vantor::UsbBulkWrite(link, buffer.data(), 65536), vantor::kBulkOk);
    int received = 0;
    EXPECT_EQ(vantor::UsbBulkRead(link, buffer.data(), 65536, &received), vantor::kBulkOk);
    EXPECT_EQ(received, 65536);
    EXPECT_EQ(buffer[65535], 0x5A);
}

TEST_F(UsbExchange, VanishedSocketGivesResultCodesAndHandleStillCloses) {
    answerAll({Answer(0)});
    // The first command is already written when the link goes, so it fails at the answer (-2).
    // Later commands fail at their first step (-1).
    peer->dropAt('R');
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -2);
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -1);
    int count = 0;
    EXPECT_EQ(PSTemplateNum(handle, kAnyAddress, &count), -1);
    EXPECT_EQ(PSCloseDeviceEx(handle), 0);
    handle = nullptr;
}

class UDiskExchange : public UsbModule {
  protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag is in place by then.
    UDiskExchange() { udisk = true; }
};

TEST_F(UDiskExchange, FramesTravelWithoutControlSteps) {
    // The count is sent high byte first: 00h, 03h gives 3.
    answerAll({Answer(0, {0x00, 0x03})});
    int count = -1;
    EXPECT_EQ(PSTemplateNum(handle, kAnyAddress, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(controlBlocks().empty());
    EXPECT_EQ(peer->writes().size(), 1u);
}

} // namespace
