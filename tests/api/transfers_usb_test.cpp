// Block transfers on a virtual-USB link: no answer packet, a control step before each block.
#include "fixtures.h"
#include "stream_script.h"

#include <cstdio>
#include <string>
#include <unistd.h>

using peers::Answer;
using peers::Bytes;

namespace {

using UsbTransfers = UsbModule;

// Reads the length field of a control block, low byte first, from bytes 2 and 3, so the block must
// have at least 4 bytes. Only 16 bits fit: 73728 is 0x12000, the field holds 00 20, and the result
// is 0x2000, or 8192.
uint32_t ControlLength(const Bytes &block) {
    return block[2] | block[3] << 8;
}

TEST_F(UsbTransfers, ImageUploadReadsTwoHalvesAfterOneControlStep) {
    // Different seeds make the halves differ, so swapped or repeated halves would fail the
    // comparisons below.
    Bytes first = Pattern(36864, 1), second = Pattern(36864, 2);
    answerAll({first, second});
    std::vector<unsigned char> image(73728);
    int length = 0;
    EXPECT_EQ(PSUpImage(handle, kAnyAddress, image.data(), &length), 0);
    EXPECT_EQ(length, 73728);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 36864), first);
    EXPECT_EQ(Bytes(image.begin() + 36864, image.end()), second);
    auto controls = controlBlocks();
    ASSERT_EQ(controls.size(), 2u); // the command's and the image's
    EXPECT_EQ(controls[1][0], 1);
    EXPECT_EQ(ControlLength(controls[1]), 8192u); // 73,728 in 16 bits
    // Just the two data reads: a read for an answer packet would add a third length here.
    EXPECT_EQ(readLengths(), (std::vector<size_t>{36864, 36864}));
}

TEST_F(UsbTransfers, ImageDownloadSendsRowsReversedInFourQuarters) {
    answerAll({});
    std::vector<unsigned char> image(73728, 0x80);
    std::fill(image.begin(), image.begin() + 256, 0x00); // top row
    std::fill(image.end() - 256, image.end(), 0xFF);     // bottom row
    // The length passed is 1, yet the whole image goes out: on this link the caller's buffer must
    // hold all 73728 bytes whatever length is stated.
    EXPECT_EQ(PSDownImage(handle, kAnyAddress, image.data(), 1), 0);
    auto writes = peer->writes();
    // The command, then four quarters of 72 rows, 72 x 256 = 18432 bytes each. Byte 9 of the
    // command is the instruction, after 2 start, 4 address, 1 identifier and 2 length bytes.
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0][9], 0x0B);
    for (int q = 1; q <= 4; ++q)
        EXPECT_EQ(writes[size_t(q)].size(), 18432u);
    EXPECT_EQ(Bytes(writes[1].begin(), writes[1].begin() + 256), Bytes(256, 0xFF));
    EXPECT_EQ(Bytes(writes[4].end() - 256, writes[4].end()), Bytes(256, 0x00));
    EXPECT_EQ(ControlLength(controlBlocks()[1]), 8192u);
}

// Two reversals cancel out: the loader returns the rows in the file's bottom-up order and the
// download turns them round again.
TEST_F(UsbTransfers, ImageLoadedFromABmpGoesOutTopRowFirst) {
    answerAll({});
    std::vector<unsigned char> image(73728);
    // The remainder keeps the fill value within a byte while neighbouring rows still differ; row
    // 287 gets 36.
    for (int row = 0; row < 288; ++row)
        std::fill(image.begin() + row * 256, image.begin() + (row + 1) * 256, row % 251);
    const std::string path = "/tmp/vantor-usb-" + std::to_string(::getpid()) + ".bmp";
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0); // a USB link was opened last
    std::vector<unsigned char> loaded(73728);
    int length = -1;
    ASSERT_EQ(PSGetImgDataFromBMP(handle, path.c_str(), loaded.data(), &length), 0);
    std::remove(path.c_str());
    EXPECT_EQ(loaded[0], 287 % 251); // file order: bottom row first
    ASSERT_EQ(PSDownImage(handle, kAnyAddress, loaded.data(), 73728), 0);
    Bytes block;
    // The size filter leaves out the command frame and joins the four quarters in sending order.
    for (const Bytes &w : peer->writes())
        if (w.size() == 18432)
            block = peers::Concat({block, w});
    EXPECT_EQ(block, Bytes(image.begin(), image.end()));
}

TEST_F(UsbTransfers, TemplatesUseTheTemplateLength) {
    Bytes stored = Pattern(1024, 9);
    answerAll({stored});
    // The length is set without a handle, so it is not tied to this link; the last line of the
    // test sets 512 for whatever runs next.
    PSSetCharLen(1024);
    unsigned char buffer[2048] = {};
    int length = 0;
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 2, buffer, &length), 0);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(Bytes(buffer, buffer + 1024), stored);
    EXPECT_EQ(ControlLength(controlBlocks()[1]), 1024u);

    // A shorter template than the length is padded, never read past.
    Bytes small = Pattern(100, 4);
    answerAll({});
    EXPECT_EQ(PSDownChar(handle, kAnyAddress, 1, small.data(), 100), 0);
    auto writes = peer->writes();
    ASSERT_EQ(writes.back().size(), 1024u);
    EXPECT_EQ(Bytes(writes.back().begin(), writes.back().begin() + 100), small);
    EXPECT_EQ(Bytes(writes.back().begin() + 100, writes.back().end()), Bytes(924, 0));
    PSSetCharLen(512);
}

TEST_F(UsbTransfers, InformationPageAndNotepad) {
    Bytes page = Pattern(512, 7);
    answerAll({page});
    unsigned char info[512] = {};
    EXPECT_EQ(PSReadInfPage(handle, kAnyAddress, info), 0);
    EXPECT_EQ(Bytes(info, info + 512), page);

    Bytes notes = Pattern(32, 11);
    answerAll({Answer(0, notes)});
    unsigned char read[32] = {};
    EXPECT_EQ(PSReadInfo(handle, kAnyAddress, 15, read), 0);
    EXPECT_EQ(Bytes(read, read + 32), notes);
    // The read asks for 512 bytes though the answer frame has only 44: 9 before the payload, 33 of
    // payload and 2 of checksum.
    EXPECT_EQ(readLengths().back(), 512u);

    answerAll({Answer(0)});
    EXPECT_EQ(PSWriteInfo(handle, kAnyAddress, 3, notes.data()), 0);
    Bytes expected = {0x18, 0x03};
    expected.insert(expected.end(), notes.begin(), notes.end());
    auto last = peers::Parse(peer->writes().back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->payload, expected);

    // A null buffer is refused before any traffic: the event count stays the same across both
    // calls.
    size_t before = peer->events().size();
    EXPECT_EQ(PSReadInfo(handle, kAnyAddress, 0, nullptr), -1);
    EXPECT_EQ(PSWriteInfo(handle, kAnyAddress, 0, nullptr), -1);
    EXPECT_EQ(peer->events().size(), before);
}

TEST_F(UsbTransfers, FailedBlocksGiveTheirCodes) {
    answerAll({}); // nothing to read: every attempt fails
    // A failed first image half is -1; a failed template read a failed receive (-2), never
    // the bulk status (16 would read as the module's "delete failed").
    std::vector<unsigned char> image(73728);
    int length = 0;
    EXPECT_EQ(PSUpImage(handle, kAnyAddress, image.data(), &length), -1);
    unsigned char buffer[2048];
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), -2);
    peer->dropAt('C');
    // The same call now gives -1 instead of -2, so a caller can tell the two failures apart.
    EXPECT_EQ(PSUpChar(handle, kAnyAddress, 1, buffer, &length), -1);
}

} // namespace
