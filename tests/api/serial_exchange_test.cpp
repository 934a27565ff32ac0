// The command exchange over a real pseudo-terminal: what goes out, how answers are found in
// the byte stream and checked.
#include "fixtures.h"

#include <chrono>
#include <thread>

using peers::Answer;
using peers::Bytes;
using peers::Concat;

namespace {

using SerialExchange = SerialModule;

TEST_F(SerialExchange, CommandsGoOutByteForByte) {
    // One answer serves all three commands: its four zero bytes are enough for the page and the
    // score that PSSearch reads.
    answerAll(Answer(0, {0x00, 0x00, 0x00, 0x00}));
    int page = -1, score = -1;
    EXPECT_EQ(PSGetImage(handle, kAnyAddress), 0);
    EXPECT_EQ(PSSearch(handle, kAnyAddress, 1, 0, 1000, &page, &score), 0);
    EXPECT_EQ(PSMatch(handle, 0x00000001, nullptr), 0);
    auto sent = frames();
    ASSERT_EQ(sent.size(), 3u);
    // The length counts the payload plus two checksum bytes, and the checksum sums everything from
    // the identifier on: 01 + 00 + 03 + 01 = 0x0005.
    EXPECT_EQ(sent[0].raw,
              (Bytes{0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x01, 0x00, 0x05}));
    // Numbers go out high byte first, so 1000 becomes 03 E8. Six payload bytes and the checksum
    // give the length 8.
    EXPECT_EQ(sent[1].raw, (Bytes{0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x08, 0x04, 0x01,
                                  0x00, 0x00, 0x03, 0xE8, 0x00, 0xF9}));
    EXPECT_EQ(sent[2].raw,
              (Bytes{0xEF, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x03, 0x03, 0x00, 0x07}));
}

TEST_F(SerialExchange, AnswerIsFoundInNoise) {
    const Bytes success = Answer(0);
    struct Case {
        const char *name;
        Bytes stream;
        int result;
    };
    // In the first two streams the noise ends in EF, right before the header's own EF 01. A search
    // that discards the second EF after a failed match would miss the header.
    const Case cases[] = {
        {"garbage before the header", Concat({{0x00, 0x13, 0x55, 0xEF}, success}), 0},
        {"lone EF before the header", Concat({{0xEF, 0x02, 0xEF, 0xEF}, success}), 0},
        {"header in the middle of noise", Concat({Bytes(40, 0xA5), success, Bytes(5, 0x5A)}), 0},
        {"another module's address", Answer(0, {}, 0x12345678), 0},
        {"checksum off by one",
         [] {
             // Only the checksum is damaged here. That gives -2, the code for a failed receive,
             // while an intact frame with the wrong identifier gives -3.
             Bytes b = Answer(0);
             b.back() ^= 1;
             return b;
         }(),
         -2},
        {"identifier 02 instead of 07", peers::Frame(0x02, {0x00}), -3},
        {"confirmation code passed through", Answer(0x13), 0x13},
    };
    for (const Case &c : cases) {
        answerAll(c.stream);
        EXPECT_EQ(PSEmpty(handle, kAnyAddress), c.result) << c.name;
    }
}

TEST_F(SerialExchange, ReturnValuesAreReadWhateverTheCode) {
    int page = -1, score = -1;
    // Two big-endian values follow the code: 0x012C is page 300 and 0x0007 is score 7. Both must
    // be stored although the code is 9.
    answerAll(Answer(9, {0x01, 0x2C, 0x00, 0x07}));
    EXPECT_EQ(PSSearch(handle, kAnyAddress, 2, 0, 100, &page, &score), 9);
    EXPECT_EQ(page, 300);
    EXPECT_EQ(score, 7);

    answerAll(Answer(8, {0x00, 0x0A}));
    EXPECT_EQ(PSMatch(handle, kAnyAddress, &score), 8);
    EXPECT_EQ(score, 10);

    int count = -1;
    answerAll(Answer(0, {0x01, 0xF4}));
    EXPECT_EQ(PSTemplateNum(handle, kAnyAddress, &count), 0);
    EXPECT_EQ(count, 500);

    answerAll(peers::Frame(0x02, {0x00, 0x00, 0x2A})); // wrong identifier: values still read
    EXPECT_EQ(PSEnroll(handle, kAnyAddress, &page), -3);
    EXPECT_EQ(page, 42);
}

TEST_F(SerialExchange, SilenceAndZeroLengthRunIntoTheTimeLimit) {
    const unsigned char password[4] = {0x71, 0x9E, 0x3C, 0x5A};
    // The second reply is a header with length 0, which cannot even hold the two checksum bytes,
    // so it must not count as an answer.
    for (Bytes reply : {Bytes{}, Bytes{0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00}}) {
        answerAll(reply);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PSVfyPwd(handle, kAnyAddress, password), -2);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
        EXPECT_GE(ms, 1000);
        // Well below the 8000 ms of other commands: the password check has its own limit.
        // The margin over 1000 ms leaves room for a loaded machine.
        EXPECT_LE(ms, 2500);
    }
    // After a failed receive the port is still usable.
    answerAll(Answer(0));
    EXPECT_EQ(PSVfyPwd(handle, kAnyAddress, password), 0);
}

TEST_F(SerialExchange, OverLongFrameIsRejectedWithoutOverflow) {
    // The declared length 0xFFFF exceeds the 2000 bytes sent, so the frame can never be completed.
    Bytes huge = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0xFF, 0xFF};
    huge.resize(2000, 0x00);
    answerAll(huge);
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -2);
    // 0x0150 declares 336 bytes and 400 follow, so this -2 does not come from missing data.
    answerAll(Concat({Bytes{0xEF, 0x01, 0, 0, 0, 0, 0x07, 0x01, 0x50}, Bytes(400, 0x01)}));
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -2);
}

TEST_F(SerialExchange, LeftoverBytesAreDroppedBeforeTheNextCommand) {
    answerAll(Concat({Answer(0), Answer(0x13)})); // a second, stale answer after the first
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), 0);
    // Lets the stale 0x13 answer reach the host's input before the next command starts. Without
    // the pause it might arrive later and the test would not exercise the dropping.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answerAll(Answer(0x11));
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), 0x11);
}

TEST_F(SerialExchange, VanishedLineFailsFastAndHandleStillCloses) {
    // Without an answer the call is still waiting for one when the line is cut after 300 ms.
    peer->setHandler([](const peers::ParsedFrame &) { return Bytes{}; });
    std::thread cut([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peer->hangUp();
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PSEmpty(handle, kAnyAddress), -2);
    cut.join();
    // Five seconds is less than the 8000 ms limit of this command, so the call has to notice the
    // hang-up instead of waiting its time out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    int r = PSEmpty(handle, kAnyAddress);
    // On a dead line the failure may show while sending (-1) or while receiving (-2); both are
    // accepted.
    EXPECT_TRUE(r == -1 || r == -2) << r;
    EXPECT_EQ(PSCloseDeviceEx(handle), 0);
    handle = nullptr;
}

} // namespace
