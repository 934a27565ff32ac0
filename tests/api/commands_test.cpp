// Every single-packet command: its instruction and parameter bytes, its argument checks, and
// which return values it takes from the answer.
#include "fixtures.h"

#include <cstring>
#include <functional>

using peers::Answer;
using peers::Bytes;

namespace {

using Commands = SerialModule;

// Runs a table of calls against one fixed answer and compares the command packet of each call byte
// for byte. A new command needs only a new row.
TEST_F(Commands, PayloadsOfEachCommand) {
    // One answer has to serve every row: code 0 with 36 zero bytes, more than the 32 of the index
    // table, the longest block read here.
    answerAll(Answer(0, Bytes(36, 0)));
    const unsigned char four[4] = {0x71, 0x9E, 0x3C, 0x5A};
    unsigned char out[32];
    int a = 0, b = 0;
    struct Case {
        const char *name;
        std::function<int()> call;
        Bytes payload;
    };
    // The first payload byte is the instruction, the rest its parameters. Page numbers and counts
    // take two bytes, high byte first: page 300 is 0x012C and goes out as 01 2C. One-byte
    // parameters keep only the low byte, so buffer 0x102 is sent as 02 and 0x1CD as CD. SetBaud,
    // SetSecurLevel and SetPacketSize share instruction 0x0E with WriteReg and differ in the
    // register number that follows: 4, 5 and 6.
    const Case cases[] = {
        {"GetImage_Enroll", [&] { return PSGetImage_Enroll(handle, kAnyAddress); }, {0x29}},
        {"GenChar buffer 4 unchecked",
         [&] { return PSGenChar(handle, kAnyAddress, 4); },
         {0x02, 0x04}},
        {"GenChar low byte", [&] { return PSGenChar(handle, kAnyAddress, 0x102); }, {0x02, 0x02}},
        {"HighSpeedSearch",
         [&] { return PSHighSpeedSearch(handle, kAnyAddress, 3, 0x123, 0x456, &a, &b); },
         {0x1B, 0x03, 0x01, 0x23, 0x04, 0x56}},
        {"Search with count 0",
         [&] { return PSSearch(handle, kAnyAddress, 1, 0, 0, &a, &b); },
         {0x04, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"RegModule", [&] { return PSRegModule(handle, kAnyAddress); }, {0x05}},
        {"StoreChar 1 at 300",
         [&] { return PSStoreChar(handle, kAnyAddress, 1, 300); },
         {0x06, 0x01, 0x01, 0x2C}},
        {"LoadChar 2 from 65535",
         [&] { return PSLoadChar(handle, kAnyAddress, 2, 65535); },
         {0x07, 0x02, 0xFF, 0xFF}},
        {"DelChar 0 count 1",
         [&] { return PSDelChar(handle, kAnyAddress, 0, 1); },
         {0x0C, 0x00, 0x00, 0x00, 0x01}},
        {"Empty", [&] { return PSEmpty(handle, kAnyAddress); }, {0x0D}},
        {"WriteReg", [&] { return PSWriteReg(handle, kAnyAddress, 5, 4); }, {0x0E, 0x05, 0x04}},
        {"SetBaud", [&] { return PSSetBaud(handle, kAnyAddress, 12); }, {0x0E, 0x04, 0x0C}},
        {"SetSecurLevel",
         [&] { return PSSetSecurLevel(handle, kAnyAddress, 3); },
         {0x0E, 0x05, 0x03}},
        {"SetPacketSize",
         [&] { return PSSetPacketSize(handle, kAnyAddress, 1); },
         {0x0E, 0x06, 0x01}},
        {"ReadParTable", [&] { return PSReadParTable(handle, kAnyAddress, out); }, {0x0F}},
        {"Enroll", [&] { return PSEnroll(handle, kAnyAddress, &a); }, {0x10}},
        {"Identify", [&] { return PSIdentify(handle, kAnyAddress, &a); }, {0x11}},
        {"SetPwd in array order",
         [&] { return PSSetPwd(handle, kAnyAddress, four); },
         {0x12, 0x71, 0x9E, 0x3C, 0x5A}},
        {"VfyPwd in array order",
         [&] { return PSVfyPwd(handle, kAnyAddress, four); },
         {0x13, 0x71, 0x9E, 0x3C, 0x5A}},
        {"GetRandomData", [&] { return PSGetRandomData(handle, kAnyAddress, out); }, {0x14}},
        {"SetChipAddr",
         [&] { return PSSetChipAddr(handle, kAnyAddress, four); },
         {0x15, 0x71, 0x9E, 0x3C, 0x5A}},
        {"PortControl", [&] { return PSPortControl(handle, kAnyAddress, 1); }, {0x17, 0x01}},
        {"GenBinImage", [&] { return PSGenBinImage(handle, kAnyAddress, 2); }, {0x1C, 0x02}},
        {"TemplateNum", [&] { return PSTemplateNum(handle, kAnyAddress, &a); }, {0x1D}},
        {"ReadIndexTable",
         [&] { return PSReadIndexTable(handle, kAnyAddress, 3, out); },
         {0x1F, 0x03}},
        {"DoUserDefine",
         [&] { return PSDoUserDefine(handle, kAnyAddress, 0xAB, 0x1CD); },
         {0x1E, 0xAB, 0xCD}},
    };
    // The peer's list of frames grows through the whole test, so the count before each call is
    // kept to show that the call added exactly one frame.
    size_t sent = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), 0) << c.name;
        auto all = frames();
        // This must be an ASSERT: back() on an empty list below would be undefined.
        ASSERT_EQ(all.size(), sent + 1) << c.name;
        EXPECT_EQ(all.back().id, 0x01) << c.name;
        EXPECT_EQ(all.back().payload, c.payload) << c.name;
        sent = all.size();
    }
}

// Each row breaks one argument rule and names the code expected for it; the peer must see no frame
// from the whole table.
TEST_F(Commands, ArgumentChecksSendNothing) {
    // The peer would answer success, so a check that let a bad argument through would show up as a
    // result of 0.
    answerAll(Answer(0));
    int a = 0, b = 0;
    unsigned char out[32];
    struct Case {
        const char *name;
        std::function<int()> call;
        int result;
    };
    // Page numbers travel in 16 bits, so 65536 would go out as page 0 and touch the wrong
    // template; it has to be refused before it is cut down. Most rows expect -4, but a null table
    // for ReadParTable gives -2, and a null value for GetRandomData or a null handle gives -1.
    const Case cases[] = {
        {"Search buffer 0", [&] { return PSSearch(handle, kAnyAddress, 0, 0, 10, &a, &b); }, -4},
        {"Search buffer 4", [&] { return PSSearch(handle, kAnyAddress, 4, 0, 10, &a, &b); }, -4},
        {"Search negative start", [&] { return PSSearch(handle, kAnyAddress, 1, -1, 10, &a, &b); },
         -4},
        {"Search negative count", [&] { return PSSearch(handle, kAnyAddress, 1, 0, -1, &a, &b); },
         -4},
        {"Search null page", [&] { return PSSearch(handle, kAnyAddress, 1, 0, 10, nullptr, &b); },
         -4},
        {"HighSpeedSearch null score",
         [&] { return PSHighSpeedSearch(handle, kAnyAddress, 1, 0, 10, &a, nullptr); }, -4},
        {"StoreChar buffer 0", [&] { return PSStoreChar(handle, kAnyAddress, 0, 1); }, -4},
        {"StoreChar page -1", [&] { return PSStoreChar(handle, kAnyAddress, 1, -1); }, -4},
        {"StoreChar page 65536 would wrap",
         [&] { return PSStoreChar(handle, kAnyAddress, 1, 65536); }, -4},
        {"LoadChar page 65536 would wrap",
         [&] { return PSLoadChar(handle, kAnyAddress, 1, 65536); }, -4},
        {"LoadChar buffer 4", [&] { return PSLoadChar(handle, kAnyAddress, 4, 0); }, -4},
        {"DelChar count 0", [&] { return PSDelChar(handle, kAnyAddress, 0, 0); }, -4},
        {"DelChar negative start", [&] { return PSDelChar(handle, kAnyAddress, -1, 1); }, -4},
        {"DelChar start 65536", [&] { return PSDelChar(handle, kAnyAddress, 65536, 1); }, -4},
        {"Enroll null page", [&] { return PSEnroll(handle, kAnyAddress, nullptr); }, -4},
        {"Identify null page", [&] { return PSIdentify(handle, kAnyAddress, nullptr); }, -4},
        {"TemplateNum null count", [&] { return PSTemplateNum(handle, kAnyAddress, nullptr); }, -4},
        {"ReadIndexTable null table",
         [&] { return PSReadIndexTable(handle, kAnyAddress, 0, nullptr); }, -4},
        {"VfyPwd null password", [&] { return PSVfyPwd(handle, kAnyAddress, nullptr); }, -4},
        {"ReadParTable null table", [&] { return PSReadParTable(handle, kAnyAddress, nullptr); },
         -2},
        {"GetRandomData null value", [&] { return PSGetRandomData(handle, kAnyAddress, nullptr); },
         -1},
        {"null handle", [&] { return PSEmpty(nullptr, kAnyAddress); }, -1},
    };
    (void)out;
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.result) << c.name;
    // One look at the end covers all rows, as frames are never removed from the list during the
    // test.
    EXPECT_TRUE(frames().empty());
}

// Commands that return a block may write to the caller's buffer only when the answer's code is 0.
// The buffers are filled with 0xCC first, so that any stray write is visible.
TEST_F(Commands, BlocksAreCopiedOnlyOnSuccess) {
    unsigned char random[4] = {};
    answerAll(Answer(0, {0x01, 0xA0, 0xFF, 0x3C}));
    EXPECT_EQ(PSGetRandomData(handle, kAnyAddress, random), 0);
    EXPECT_EQ(Bytes(random, random + 4), (Bytes{0x01, 0xA0, 0xFF, 0x3C}));

    unsigned char table[16];
    std::memset(table, 0xCC, sizeof table);
    // The refusal still carries a full block of 0x11, so an untouched table shows that the code
    // was looked at and not just the length of the answer.
    answerAll(Answer(1, Bytes(16, 0x11)));
    EXPECT_EQ(PSReadParTable(handle, kAnyAddress, table), 1);
    EXPECT_EQ(Bytes(table, table + 16), Bytes(16, 0xCC));
    Bytes parameters;
    // The values 0, 3, 6 up to 45 are all different, so a shifted or reordered copy cannot pass.
    for (int i = 0; i < 16; ++i)
        parameters.push_back(uint8_t(i * 3));
    answerAll(Answer(0, parameters));
    EXPECT_EQ(PSReadParTable(handle, kAnyAddress, table), 0);
    EXPECT_EQ(Bytes(table, table + 16), parameters);

    unsigned char index[32];
    std::memset(index, 0xCC, sizeof index);
    // Same check for the 32-byte index table: code 1 is returned and the 0xCC filling stays.
    answerAll(Answer(1, Bytes(32, 0x01)));
    EXPECT_EQ(PSReadIndexTable(handle, kAnyAddress, 0, index), 1);
    EXPECT_EQ(Bytes(index, index + 32), Bytes(32, 0xCC));
    Bytes bits(32, 0);
    bits[0] = 0x21; // pages 0 and 5
    answerAll(Answer(0, bits));
    EXPECT_EQ(PSReadIndexTable(handle, kAnyAddress, 0, index), 0);
    EXPECT_EQ(Bytes(index, index + 32), bits);
}

// The packet size kept for the handle decides how later downloads are cut up. It may change only
// after the module has accepted the new size, or the two sides would disagree.
TEST_F(Commands, SetPacketSizeChangesStreamsOnlyOnSuccess) {
    const Bytes ready = Answer(0);
    answerAll(Answer(0x1A)); // refused
    // Size code 3 means 256 bytes; after this refusal the handle must stay at 128.
    EXPECT_EQ(PSSetPacketSize(handle, kAnyAddress, 3), 0x1A);
    answerAll(ready);
    Bytes data(512, 0x42);
    EXPECT_EQ(PSDownChar(handle, kAnyAddress, 1, data.data(), 512), 0);
    // Two commands have been sent so far, the refused SetPacketSize and the DownChar, followed by
    // 512 / 128 = 4 data packets.
    ASSERT_TRUE(peer->waitForFrames(2 + 4));
    EXPECT_EQ(frames().back().payload.size(), 128u);

    EXPECT_EQ(PSSetPacketSize(handle, kAnyAddress, 3), 0);
    // Taken after the accepted SetPacketSize, so that index `before` is the DownChar command and
    // the data packets start at before + 1.
    size_t before = frames().size();
    EXPECT_EQ(PSDownChar(handle, kAnyAddress, 1, data.data(), 512), 0);
    // One command and 512 / 256 = 2 data packets.
    ASSERT_TRUE(peer->waitForFrames(before + 3));
    auto all = frames();
    EXPECT_EQ(all[before + 1].id, 0x02);
    EXPECT_EQ(all[before + 1].payload.size(), 256u);
    EXPECT_EQ(all[before + 2].id, 0x08);
    EXPECT_EQ(all[before + 2].payload.size(), 256u);
}

// The template length is set without a handle and so is shared by the whole library. The first
// check relies on the default of 512 still being in force.
TEST(TemplateLength, SetAndGet) {
    int length = 0;
    EXPECT_EQ(PSGetCharLen(&length), 0);
    EXPECT_EQ(length, 512);
    EXPECT_EQ(PSSetCharLen(1024), 0);
    EXPECT_EQ(PSGetCharLen(&length), 0);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(PSSetCharLen(0), -4);
    EXPECT_EQ(PSSetCharLen(4096), -4); // beyond any template buffer
    // The two refused values must leave the last good length, 1024, in place.
    EXPECT_EQ(PSGetCharLen(&length), 0);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(PSGetCharLen(nullptr), -4);
    // Puts the default back, because the length outlives this test and others in the same program
    // work with 512-byte templates.
    PSSetCharLen(512);
}

} // namespace
