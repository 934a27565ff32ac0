// Unit tests of the module's frame codec and state file format.
#include <gtest/gtest.h>

#include "frame.h"
#include "state_file.h"

using namespace vmodule;

namespace {

// Turns spaced hex text into bytes, so "EF 01" gives 0xEF, 0x01. Digits must come in pairs: after
// a lone last digit the step of two would jump over the terminating zero.
std::vector<uint8_t> Hex(const char *text) {
    std::vector<uint8_t> out;
    for (const char *p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// The length field counts the payload plus two checksum bytes, and the checksum adds up the id,
// the length bytes and the payload. For the first case the length is 1 + 2 = 3 and the sum is 01 +
// 00 + 03 + 01 = 05. The address stays out of the sum, as the last case shows.
TEST(Frame, EncodesTheKnownFrames) {
    struct Case {
        uint32_t address;
        uint8_t id;
        const char *payload, *frame;
    } cases[] = {
        {0xFFFFFFFF, kCommand, "01", "EF 01 FF FF FF FF 01 00 03 01 00 05"},
        {0xFFFFFFFF, kAnswer, "00", "EF 01 FF FF FF FF 07 00 03 00 00 0A"},
        {0xFFFFFFFF, kCommand, "04 01 00 00 03 E8",
         "EF 01 FF FF FF FF 01 00 08 04 01 00 00 03 E8 00 F9"},
        {0x00000001, kCommand, "03", "EF 01 00 00 00 01 01 00 03 03 00 07"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> out;
        EncodeFrame(c.address, c.id, Hex(c.payload), out);
        EXPECT_EQ(out, Hex(c.frame)) << c.frame;
    }
    // A large payload makes both checksum bytes matter: 128 * 0xFF is 0x7F80, the length 130 adds
    // 0x82 and the id adds 2, which gives 0x8004, high byte first.
    std::vector<uint8_t> ff(128, 0xFF), out;
    EncodeFrame(0xFFFFFFFF, kData, ff, out);
    EXPECT_EQ(out[7], 0x00);
    EXPECT_EQ(out[8], 0x82);
    EXPECT_EQ(out[out.size() - 2], 0x80);
    EXPECT_EQ(out.back(), 0x04);
}

TEST(FrameScanner, FindsFramesInNoiseAndPieces) {
    std::vector<uint8_t> good;
    EncodeFrame(0xFFFFFFFF, kCommand, Hex("1D"), good);
    std::vector<uint8_t> bad = good;
    // Only the checksum is wrong, so the frame still has a valid shape and length.
    bad.back() ^= 1;
    // Noise, a lone EF, a frame with length 0, a damaged frame, then a good one in two pieces.
    std::vector<uint8_t> stream = Hex("00 13 EF 00 EF EF 01 FF FF FF FF 01 00 00");
    stream.insert(stream.end(), bad.begin(), bad.end());
    FrameScanner scanner;
    scanner.Feed(stream);
    // These are the first 5 of 12 bytes, up to the middle of the address.
    scanner.Feed(std::span(good).first(5));
    Packet packet;
    ParseStatus status;
    // The noise and the frame of length 0, too short for its own checksum, are passed over
    // silently. The damaged frame is handed out with its status, so true here does not mean a good
    // packet.
    ASSERT_TRUE(scanner.Next(packet, status));
    EXPECT_EQ(status, ParseStatus::BadChecksum);
    // An unfinished frame must be kept for the next Feed, not dropped as noise.
    EXPECT_FALSE(scanner.Next(packet, status));
    scanner.Feed(std::span(good).subspan(5));
    ASSERT_TRUE(scanner.Next(packet, status));
    EXPECT_EQ(status, ParseStatus::Ok);
    EXPECT_EQ(packet.payload, Hex("1D"));
    EXPECT_FALSE(scanner.Partial());
}

TEST(Frame, RefusesOverlongLength) {
    std::vector<uint8_t> bytes = Hex("EF 01 FF FF FF FF 01 01 54"); // 9 + 340 = 349 bytes: fits
    bytes.resize(349, 0);
    Packet packet;
    size_t used = 0;
    // The zero filling does not match the checksum, so the test asks only that the length is not
    // what gets refused.
    EXPECT_NE(ParseFrame(bytes, packet, used), ParseStatus::Malformed);
    // The length becomes 0x0156 = 342, and 9 + 342 = 351.
    bytes[8] = 0x56; // 351 bytes
    bytes.resize(351, 0);
    EXPECT_EQ(ParseFrame(bytes, packet, used), ParseStatus::Malformed);
}

// Pages 0 and 999 are the first and last of a module with 1000 pages, and the tests below rely on
// that upper edge.
PersistentState SampleState() {
    PersistentState s;
    s.address = 0x12345678;
    s.password = {1, 2, 3, 4};
    s.registers = {12, 5, 0};
    s.notepad[15].fill(0xAB);
    fingers::Template t{};
    t.fill(0x5C);
    s.pages[0] = t;
    s.pages[999] = t;
    return s;
}

TEST(StateFile, RoundTripsAndRejectsEveryDamage) {
    const std::string bytes = EncodeState(SampleState());
    PersistentState back;
    ASSERT_EQ(DecodeState(bytes, 1000, back), "");
    // Comparing the encoded forms covers all that EncodeState writes, without listing the fields.
    EXPECT_EQ(EncodeState(back), bytes);
    EXPECT_NE(DecodeState(bytes, 999, back), "") << "page 999 beyond a capacity of 999";
    for (size_t length = 0; length < bytes.size(); length += 7)
        EXPECT_NE(DecodeState(bytes.substr(0, length), 1000, back), "") << length;
    // Flips one bit in every 13th byte, each time in a fresh copy, so a single wrong bit must be
    // enough for refusal.
    for (size_t at = 0; at < bytes.size(); at += 13) {
        std::string damaged = bytes;
        damaged[at] ^= 0x01;
        EXPECT_NE(DecodeState(damaged, 1000, back), "") << at;
    }
}

TEST(StateFile, KeepsTemplatesOfEveryLength) {
    PersistentState s = SampleState();
    // One longer template between two of 512 bytes shows that each page keeps its own length. The
    // size check at the end expects this state to take 1024 + 3 * 4 + 4 = 1040 bytes more than the
    // plain sample.
    s.pages[5] = StoredTemplate(std::vector<uint8_t>(1024, 0xA7));
    const std::string bytes = EncodeState(s);
    PersistentState back;
    ASSERT_EQ(DecodeState(bytes, 1000, back), "");
    EXPECT_EQ(back.pages, s.pages);
    EXPECT_EQ(back.pages[5].bytes.size(), 1024u);
    EXPECT_EQ(back.pages[0].bytes.size(), 512u);
    for (size_t length = 0; length < bytes.size(); length += 11)
        EXPECT_NE(DecodeState(bytes.substr(0, length), 1000, back), "") << length;
    // A library of 512-byte templates only is written in the first form, as before.
    EXPECT_EQ(EncodeState(SampleState()).size() + 1024 + 3 * 4 + 4, bytes.size());
}

// The read bound is what the writer writes for a full library of the longest templates: no
// byte less (a file the module wrote would not load) and no byte more.
TEST(StateFile, ReadBoundIsTheLargestFileTheWriterMakes) {
    for (uint32_t capacity : {1u, 2u, 3u, 255u, 256u, 1000u, 65536u}) {
        for (size_t length : {kShortTemplate, kLongTemplate}) {
            PersistentState full;
            for (uint32_t page = 0; page < capacity; ++page)
                full.pages[page] = StoredTemplate(std::vector<uint8_t>(length, uint8_t(page)));
            const std::string bytes = EncodeState(full);
            EXPECT_LE(bytes.size(), MaxSnapshotBytes(capacity)) << capacity << " x " << length;
            if (length == kLongTemplate) {
                EXPECT_EQ(bytes.size(), MaxSnapshotBytes(capacity)) << capacity;
            }
            EXPECT_EQ(MaxStateBytes(capacity), MaxSnapshotBytes(capacity) +
                                                   JournalBudget(MaxSnapshotBytes(capacity)) +
                                                   kJournalChunk);
            PersistentState back;
            EXPECT_EQ(DecodeState(bytes, capacity, back), "") << capacity << " x " << length;
        }
    }
    PersistentState longer;
    longer.pages[0] = StoredTemplate(std::vector<uint8_t>(kLongTemplate + 1, 1));
    PersistentState back;
    EXPECT_NE(DecodeState(EncodeState(longer), 1, back), "")
        << "no module writes a longer template, and none is read";
}

// The journal after a snapshot: each change applied in order; a record cut short at the end (a
// write that never completed) is left out; damage anywhere else refuses the file.
TEST(StateFile, JournalReplaysChangesAndSkipsOnlyATornTail) {
    const std::string snapshot = EncodeState(SampleState());
    const StoredTemplate page(std::vector<uint8_t>(kLongTemplate, 0x3C));
    StateChange settings;
    settings.kind = StateChange::Kind::Settings;
    settings.settings = SampleState();
    settings.settings.notepad[2].fill(0x42);
    const std::string records = EncodeChange(StateChange::Page(7, page)) +
                                EncodeChange(StateChange::Erase(0, 5)) + EncodeChange(settings);
    PersistentState expected = SampleState();
    expected.pages[7] = page;
    expected.pages.erase(0);
    expected.notepad[2].fill(0x42);
    PersistentState back;
    StateFileShape shape;
    ASSERT_EQ(DecodeState(snapshot + records, 1000, back, &shape), "");
    EXPECT_EQ(back.pages, expected.pages);
    EXPECT_EQ(back.notepad, expected.notepad);
    EXPECT_EQ(shape.snapshot_bytes, snapshot.size());
    EXPECT_EQ(shape.journal_bytes, records.size());
    EXPECT_FALSE(shape.torn);
    const std::string cleared = snapshot + records + EncodeChange(StateChange{});
    ASSERT_EQ(DecodeState(cleared, 1000, back), "");
    EXPECT_TRUE(back.pages.empty());
    const std::string last = EncodeChange(StateChange::Page(8, page));
    for (size_t cut = 1; cut < last.size(); cut += 97) {
        ASSERT_EQ(DecodeState(snapshot + records + last.substr(0, cut), 1000, back, &shape), "")
            << cut;
        // Only the leading zeros of its length (a cut of 1 or 2 bytes) read as zeros to write into.
        EXPECT_EQ(shape.torn, cut > 2) << cut;
        EXPECT_EQ(back.pages.count(8), 0u) << "the unfinished record is not applied";
    }
    for (size_t at = snapshot.size(); at < snapshot.size() + records.size(); at += 29) {
        std::string damaged = snapshot + records;
        damaged[at] ^= 0x04;
        EXPECT_NE(DecodeState(damaged, 1000, back), "") << at;
    }
    EXPECT_NE(DecodeState(snapshot + EncodeChange(StateChange::Page(1000, page)), 1000, back), "")
        << "a page beyond the capacity";
}

// The journal written in place: it ends at the zeros after it. A record whose write into them
// never completed (any of its 512-byte blocks lost, its length among them or not) is left out;
// a damaged record with a whole one after it, or with too few zeros after it, refuses the file.
TEST(StateFile, JournalInPlaceEndsAtTheZerosAndSkipsAWriteThatNeverCompleted) {
    const std::string snapshot = EncodeState(SampleState());
    const StoredTemplate page(std::vector<uint8_t>(kLongTemplate, 0x3C));
    const std::string records =
        EncodeChange(StateChange::Page(7, page)) + EncodeChange(StateChange::Erase(0, 5));
    PersistentState expected = SampleState();
    expected.pages[7] = page;
    expected.pages.erase(0);
    const std::string zeros(kLongestRecord + 1, '\0');
    PersistentState back;
    StateFileShape shape;
    for (size_t tail : {size_t{1}, size_t{4}, size_t{5}, zeros.size(), kJournalChunk}) {
        const std::string file = snapshot + records + std::string(tail, '\0');
        ASSERT_EQ(DecodeState(file, 1000, back, &shape), "") << tail;
        EXPECT_EQ(back.pages, expected.pages) << tail;
        EXPECT_FALSE(shape.torn) << tail;
        EXPECT_EQ(shape.journal_bytes, records.size());
        EXPECT_EQ(shape.file_bytes, file.size());
    }
    constexpr size_t kBlock = 512;
    const StoredTemplate other(std::vector<uint8_t>(kLongTemplate, 0x5A));
    for (const std::string &last :
         {EncodeChange(StateChange::Page(8, other)), EncodeChange(StateChange::Erase(7, 1))}) {
        // Every subset of the record's blocks (counted from the file's start) reached the disk.
        const size_t at = snapshot.size() + records.size();
        const size_t first = at / kBlock, blocks = (at + last.size() - 1) / kBlock - first + 1;
        for (unsigned kept = 0; kept + 1 < (1u << blocks); ++kept) {
            std::string part(last.size(), '\0');
            for (size_t i = 0; i < last.size(); ++i)
                if (kept >> ((at + i) / kBlock - first) & 1)
                    part[i] = last[i];
            ASSERT_EQ(DecodeState(snapshot + records + part + zeros, 1000, back, &shape), "")
                << last.size() << " kept " << kept;
            EXPECT_EQ(back.pages, expected.pages) << last.size() << " kept " << kept;
            EXPECT_TRUE(shape.torn || kept == 0) << "the next change writes the file anew";
        }
    }
    // Damage with a whole record after it is damage.
    std::string damaged = snapshot + records + EncodeChange(StateChange::Page(9, other)) + zeros;
    damaged[snapshot.size() + 20] ^= 0x01;
    EXPECT_NE(DecodeState(damaged, 1000, back), "");
    // A damaged last record without the zeros the writer keeps after it.
    std::string last = snapshot + records;
    last[last.size() - 2] ^= 0x01;
    EXPECT_NE(DecodeState(last + std::string(kLongestRecord - 17, '\0'), 1000, back), "");
    EXPECT_NE(DecodeState(last + zeros + std::string(1, '\x01'), 1000, back), "")
        << "a byte that is not a zero far after it";
}

} // namespace
