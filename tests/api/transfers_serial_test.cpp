// Upload and download streams on a serial link.
#include "fixtures.h"
#include "stream_script.h"

#include <chrono>
#include <cstring>
#include <thread>

using peers::Answer;
using peers::Bytes;
using peers::Concat;
using peers::Frame;

namespace {

using SerialTransfers = SerialModule;

// The sizes of the data packets (identifier, payload size) that followed the command.
std::vector<std::pair<int, size_t>> DataPackets(const std::vector<peers::ParsedFrame> &all) {
    // Command frames (identifier 01) are left out, so the result can be compared directly with the
    // expected packets, in the order sent.
    std::vector<std::pair<int, size_t>> packets;
    for (const auto &f : all)
        if (f.id == 0x02 || f.id == 0x08)
            packets.push_back({f.id, f.payload.size()});
    return packets;
}

TEST_F(SerialTransfers, DownloadIsCutIntoPacketsOfThePacketSize) {
    answerAll(Answer(0));
    using Packets = std::vector<std::pair<int, size_t>>;
    // The last packet carries identifier 8 and whatever remains: 500 = 3 * 128 + 116. An exact
    // multiple such as 512 ends with a full packet, not with an extra empty one.
    const std::pair<int, Packets> cases[] = {
        {512, {{2, 128}, {2, 128}, {2, 128}, {8, 128}}},
        {500, {{2, 128}, {2, 128}, {2, 128}, {8, 116}}},
        {128, {{8, 128}}},
        {1, {{8, 1}}},
    };
    for (const auto &[length, expected] : cases) {
        // The peer's list of frames grows over all cases, so each case looks only at what was
        // added after this count.
        size_t before = frames().size();
        Bytes data = Pattern(size_t(length));
        EXPECT_EQ(PSDownChar(handle, kAnyAddress, 2, data.data(), length), 0) << length;
        // The download can return before the peer has parsed the last packet, so wait for the
        // command plus all its data packets.
        ASSERT_TRUE(peer->waitForFrames(before + 1 + expected.size())) << length;
        auto sent = frames();
        std::vector<peers::ParsedFrame> mine(sent.begin() + long(before), sent.end());
        EXPECT_EQ(mine[0].payload, (Bytes{0x09, 0x02})) << length;
        EXPECT_EQ(DataPackets(mine), expected) << length;
        Bytes content;
        for (size_t i = 1; i < mine.size(); ++i)
            content = Concat({content, mine[i].payload});
        EXPECT_EQ(content, data) << length;
    }
}

TEST_F(SerialTransfers, DownloadRefusedByTheModuleSendsNoData) {
    answerAll(Answer(0x0E));
    Bytes data = Pattern(300);
    EXPECT_EQ(PSDownChar(handle, kAnyAddress, 1, data.data(), 300), 0x0E);
    EXPECT_EQ(PSDownImage(handle, kAnyAddress, data.data(), 300), 0x0E);
    // Gives data packets sent by mistake time to arrive; otherwise the count of two commands could
    // pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames().size(), 2u);
    // Length 0, buffer 0 and a null pointer all give -4 for a template, while a null image gives
    // -2.
    EXPECT_EQ(PSDownChar(handle, kAnyAddress, 1, data.data(), 0), -4);
    EXPECT_EQ(PSDownChar(handle, kAnyAddress, 0, data.data(), 10), -4);
    EXPECT_EQ(PSDownChar(handle, kAnyAddress, 1, nullptr, 10), -4);
    EXPECT_EQ(PSDownImage(handle, kAnyAddress, nullptr, 10), -2);
}

TEST_F(SerialTransfers, UploadCollectsTheStream) {
    Bytes content = Pattern(512);
    answerAll(UploadStream(content, 128));
    unsigned char buffer[2048] = {};
    int length = 0;
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), 0);
    EXPECT_EQ(length, 512);
    EXPECT_EQ(Bytes(buffer, buffer + 512), content);
    EXPECT_EQ(frames()[0].payload, (Bytes{0x08, 0x01}));

    Bytes packed = Pattern(36864, 3);
    // On the serial link an image arrives as 36864 bytes, half of the 73728-byte buffer, and the
    // length reports what was received.
    answerAll(UploadStream(packed, 128));
    std::vector<unsigned char> image(73728);
    EXPECT_EQ(PSUpImage(handle, kAnyAddress, image.data(), &length), 0);
    EXPECT_EQ(length, 36864);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 36864), packed);

    Bytes page = Pattern(512, 5);
    answerAll(UploadStream(page, 128));
    unsigned char info[512] = {};
    EXPECT_EQ(PSReadInfPage(handle, kAnyAddress, info), 0);
    EXPECT_EQ(Bytes(info, info + 512), page);
}

TEST_F(SerialTransfers, UploadEdgeCases) {
    unsigned char buffer[2048 + 16];
    int length = -1;
    // A stream of one empty last packet carries nothing.
    answerAll(Concat({Answer(0), Frame(0x08, {})}));
    // A stream without content counts as a failed receive, not as an empty template.
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), -2);

    // An answer packet with a non-zero code inside the stream.
    Bytes inStream =
        Concat({Answer(0), Frame(0x02, Pattern(128)), Answer(1), Frame(0x08, Pattern(10))});
    answerAll(inStream);
    // The same stream gives different codes: -3 for a template here, -2 for an image below. The
    // template call still reads to the last packet and writes the length before it fails.
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), -3);
    EXPECT_EQ(length, 128 + 1 + 10); // the answer's payload counts as well
    std::vector<unsigned char> image(73728);
    answerAll(inStream);
    EXPECT_EQ(PSUpImage(handle, kAnyAddress, image.data(), &length), -2);

    // A refused upload moves nothing.
    length = -1;
    answerAll(Answer(0x0D));
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), 0x0D);
    EXPECT_EQ(length, -1);

    // A stream longer than a template stops at the bound; nothing is written past it.
    std::memset(buffer, 0xCC, sizeof buffer);
    // Sixteen packets of 128 bytes fill the 2048-byte template exactly, and the seventeenth is one
    // too many. The 16 bytes of 0xCC behind the template show any write past its end.
    answerAll(UploadStream(Pattern(2048 + 128), 128));
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), -2);
    EXPECT_EQ(Bytes(buffer + 2048, buffer + sizeof buffer), Bytes(16, 0xCC));

    // A stream that stops: the length is not written.
    length = -1;
    answerAll(Concat({Answer(0), Frame(0x02, Pattern(128))}));
    // The first packet arrives whole, but no 08 packet ever ends the stream, so the call fails
    // once its time is up.
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), -2);
    EXPECT_EQ(length, -1);

    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 4, buffer, &length), -4);
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, nullptr, &length), -4);
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, nullptr), -4);
    // A null image gives -1 on upload, unlike the -4 for templates and the -2 for an image
    // download.
    EXPECT_EQ(PSUpImage(handle, kAnyAddress, nullptr, &length), -1);
}

// The stream's packets come at 0, 4.5 and 8.5 s: each within its own 8 s limit, the whole
// stream beyond 8 s.
class SlowStream : public SerialModule {
  protected:
    void SetUp() override {
        // The base has to run first, because the handler is installed on the peer it provides.
        SerialModule::SetUp();
        peer->setHandler([this](const peers::ParsedFrame &f) -> Bytes {
            if (f.id != 0x01)
                return {};
            // Each command starts a new thread here. Assigning to a std::thread that is still
            // joinable terminates the program, so a test may send only one command.
            later = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(4500));
                peer->write(Frame(0x02, Pattern(128)));
                std::this_thread::sleep_for(std::chrono::milliseconds(4000));
                peer->write(Frame(0x08, Pattern(64)));
            });
            // Goes out at once, while the thread is still in its first sleep; this is the packet
            // at 0 s.
            return Concat({Answer(0), Frame(0x02, Pattern(128))});
        });
    }
    void TearDown() override {
        // The thread writes through the peer, so it must finish before the base tears the peer
        // down. After a failed upload it may still have a packet to send.
        if (later.joinable())
            later.join();
        SerialModule::TearDown();
    }
    std::thread later;
};

TEST_F(SlowStream, TemplateStreamOverEightSecondsFails) {
    unsigned char buffer[2048];
    int length = -1;
    // The last packet comes at 8.5 s, half a second after the budget for the whole template stream
    // has run out.
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), -2);
    EXPECT_EQ(length, -1);
}

TEST_F(SlowStream, ImageStreamHasNoWholeStreamBudget) {
    std::vector<unsigned char> image(73728);
    int length = -1;
    // The longest gap between packets is 4.5 s, so no single wait reaches 8 s and the image is
    // accepted.
    EXPECT_EQ(PSUpImage(handle, kAnyAddress, image.data(), &length), 0);
    EXPECT_EQ(length, 128 + 128 + 64);
}

} // namespace
