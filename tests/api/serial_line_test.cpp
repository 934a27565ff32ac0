// Streams over a serial line that drains at its baud rate and reports room late: the peer's
// side of the pseudo-terminal takes the host's bytes through a 4096-byte queue at the line's
// rate and lets the host write again only below 256 queued bytes, as a tty driver does.
#include "links/line_drain.h"
#include "peers/pty_peer.h"
#include "stream_script.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using peers::Answer;
using peers::Bytes;

namespace {

constexpr int kCom = 5;
constexpr unsigned int kAddress = 0xFFFFFFFF;

using Clock = std::chrono::steady_clock;

int MillisecondsSince(Clock::time_point start) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Answers commands with 0 and, during a burn, the last data packet with the final 0.
peers::PtyPeer::Handler ModuleHandler() {
    return [](const peers::ParsedFrame &f) -> Bytes {
        if (f.id == 0x01)
            return Answer(0);
        return f.id == 0x08 ? Answer(0) : Bytes{};
    };
}

class PacedLine : public ::testing::Test {
  protected:
    // Opens COM kCom at baudMultiple x 9600 on a line draining at that rate (11 bits a byte).
    void open(int baudMultiple, int packetSizeCode) {
        peer = std::make_unique<peers::PtyPeer>(kCom, ModuleHandler());
        peer->pace(baudMultiple * 9600.0 / vantor::kBitsPerByte);
        ASSERT_EQ(PSOpenDeviceEx(&handle, PS_DEVICE_SERIAL, kCom, baudMultiple, packetSizeCode, 0),
                  0);
    }
    void TearDown() override {
        if (handle)
            PSCloseDeviceEx(handle);
        peer.reset();
    }
    // Payloads of the data packets the line delivered after frame `first`.
    Bytes streamed(size_t first, size_t *packets = nullptr) {
        Bytes all;
        auto frames = peer->received();
        size_t count = 0;
        for (size_t i = first; i < frames.size() && frames[i].id != 0x01; ++i, ++count)
            all.insert(all.end(), frames[i].payload.begin(), frames[i].payload.end());
        if (packets)
            *packets = count;
        return all;
    }

    std::unique_ptr<peers::PtyPeer> peer;
    DeviceHandle handle = nullptr;
};

class PacketSizes : public PacedLine, public ::testing::WithParamInterface<int> {};

TEST_P(PacketSizes, ImageDownloadArrivesWhole) {
    const int code = GetParam();
    const size_t size = size_t(32) << code;
    open(12, code);
    const Bytes image = Pattern(36864, 3);
    EXPECT_EQ(PSDownImage(handle, kAddress, image.data(), int(image.size())), 0);
    // The call returns when the last packet is queued; the line still carries up to 4096 bytes.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    const size_t packets = (image.size() + size - 1) / size;
    while (peer->received().size() < 1 + packets && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    size_t got = 0;
    EXPECT_EQ(streamed(1, &got), image);
    EXPECT_EQ(got, packets);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, PacketSizes, ::testing::Values(0, 1, 2, 3),
                         [](const auto &info) { return std::to_string(32 << info.param); });

TEST_F(PacedLine, BurnWithSmallPacketsStreamsTheWholeCode) {
    open(12, 0); // 32-byte packets: the longest stream there is
    Bytes code = Pattern(65792, 5);
    Bytes swapped = code;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(PSBurnCode(handle, kAddress, 0, code.data(), int(code.size())), 0);
    size_t got = 0;
    EXPECT_EQ(streamed(1, &got), swapped);
    EXPECT_EQ(got, 65792u / 32);
}

// A line that stops taking bytes for a while. The host's wait for room begins when the queue
// is full, up to (4096 - 256) bytes' time before the stall; a stall of 300 ms at 57600 baud
// keeps the whole wait well inside the limit, a stall that does not end passes it.
struct Stall {
    const char *name;
    int stallMs; // < 0: until the write has given up
    int result;
};

void PrintTo(const Stall &stall, std::ostream *out) {
    *out << stall.name;
}

class Stalls : public PacedLine, public ::testing::WithParamInterface<Stall> {};

TEST_P(Stalls, WriteWaitsForTheLineOrGivesUpAtTheLimit) {
    const Stall stall = GetParam();
    open(6, 2);
    const Bytes image = Pattern(36864, 9);
    Clock::time_point stalledAt, roomAt;
    size_t queuedAtStall = 0;
    std::thread stopper([&] {
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        while (peer->bytesTaken() < 8000 && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stalledAt = Clock::now();
        peer->stall(true);
        roomAt = peer->lastRoom();
        queuedAtStall = peer->bytesQueued();
        if (stall.stallMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stall.stallMs));
            peer->stall(false);
        }
    });
    const int result = PSDownImage(handle, kAddress, image.data(), int(image.size()));
    const int waitedMs = MillisecondsSince(stalledAt);
    const int sinceRoomMs = MillisecondsSince(roomAt);
    stopper.join();
    EXPECT_EQ(result, stall.result);
    if (stall.result == 0) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (peer->received().size() < 1 + 288 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(streamed(1), image);
        return;
    }
    // Gave up: not before a whole limit had passed since the line last had room, and within
    // the limit of everything the host can have had unsent (the line's queue and a full
    // terminal) after the stall, plus slack for a loaded machine.
    EXPECT_GE(sinceRoomMs, vantor::DrainWaitMs(0, 57600) - 20);
    EXPECT_LE(waitedMs,
              vantor::DrainWaitMs(int(queuedAtStall + peers::PtyCapacity()), 57600) + 1000);
    // The line comes back: the next command goes out behind what was still queued and works.
    const size_t before = peer->received().size();
    peer->stall(false);
    EXPECT_EQ(PSGenChar(handle, kAddress, 1), 0);
    auto frames = peer->received();
    ASSERT_GT(frames.size(), before);
    EXPECT_EQ(frames.back().payload, (Bytes{0x02, 0x01}));
}

INSTANTIATE_TEST_SUITE_P(Lines, Stalls,
                         ::testing::Values(Stall{"ShorterThanTheLimit", 300, 0},
                                           Stall{"Stopped", -1, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DrainWait, FollowsTheQueueAndTheRate) {
    struct Case {
        int queued, baud, ms;
    } cases[] = {
        {0, 9600, 5194}, // an unknown queue counts as 4096 bytes
        {4096, 57600, 1283},
        {100, 115200, 892},
        {16384, 9600, 19274}, // a larger queue gives a longer limit
    };
    for (const Case &c : cases)
        EXPECT_EQ(vantor::DrainWaitMs(c.queued, c.baud), c.ms) << c.queued << " at " << c.baud;
}

} // namespace
