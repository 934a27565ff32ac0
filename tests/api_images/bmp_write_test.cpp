// PSImgData2BMP and PSFingerData2BMPData: the bytes of the BMP, row order, packed expansion,
// the layout chosen by the most recent open, and file creation failures.
#include "image_fixtures.h"

#include "core/library_state.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace image_tests {
namespace {

// Writes images with PSImgData2BMP, reads the files back and checks header, palette, row order,
// packed expansion and the refusals. The input layout is a shared setting: kind 1 is read as
// packed, 0 and 2 as full images, and the fixture puts it back to 0 around each test. The failure
// tests also list the folder, so a leftover temporary file would show. Tests that change a process
// limit or the user do so in a child process. PSFingerData2BMPData is checked against the written
// file and as a size query.
constexpr int kUsb = 0;
constexpr int kSerial = 1;
constexpr int kUDisk = 2;

class BmpWrite : public ::testing::Test {
  protected:
    // Set before the test as well as after, because an earlier test outside this fixture may have
    // left another kind.
    void SetUp() override { vantor::SetImageLayoutKind(kUsb); }
    void TearDown() override { vantor::SetImageLayoutKind(kUsb); }
    TempFolder folder;
};

TEST_F(BmpWrite, HeaderAndPaletteHoldEveryFieldOfTheFormat) {
    Bytes image = RandomBytes(kFullBytes, 1);
    std::string path = folder.file("header.bmp");
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), kBmpBytes);

    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    struct Field {
        size_t offset;
        int size;
        uint32_t value;
        const char *name;
    };
    // The file size and image size fields are expected to be 0, not the real sizes. The pixel
    // offset is the 14-byte file header, the 40-byte info header and 256 palette entries of 4
    // bytes: 14 + 40 + 1024 = 1078.
    const Field fields[] = {
        {2, 4, 0, "file size"},        {6, 4, 0, "reserved"},
        {10, 4, 1078, "pixel offset"}, {14, 4, 40, "info header size"},
        {18, 4, 256, "width"},         {22, 4, 288, "height"},
        {26, 2, 1, "planes"},          {28, 2, 8, "bits per pixel"},
        {30, 4, 0, "compression"},     {34, 4, 0, "image size"},
        {38, 4, 0, "x resolution"},    {42, 4, 0, "y resolution"},
        {46, 4, 0, "colours used"},    {50, 4, 0, "important colours"},
    };
    for (const Field &f : fields) {
        uint32_t actual = f.size == 2 ? Le16(file, f.offset) : Le32(file, f.offset);
        EXPECT_EQ(actual, f.value) << f.name << " at offset " << f.offset;
    }
    // The palette begins at 54, right after the two headers. Entry i is the grey i in all three
    // colours with a zero fourth byte, so a pixel's value is also its brightness.
    for (int i = 0; i < 256; ++i) {
        const uint8_t *entry = file.data() + 54 + 4 * i;
        ASSERT_TRUE(entry[0] == i && entry[1] == i && entry[2] == i && entry[3] == 0)
            << "palette entry " << i;
    }
}

TEST_F(BmpWrite, FullImageRowsAreStoredBottomRowFirst) {
    Bytes image = RandomBytes(kFullBytes, 2);
    image[0] = 10;                      // top-left
    image[(kHeight - 1) * kWidth] = 20; // bottom-left
    std::string path = folder.file("rows.bmp");
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), kBmpBytes);
    // The top row is the last in the file: 1078 + 287 * 256 = 74,550.
    EXPECT_EQ(file[74550], 10);
    EXPECT_EQ(file[1078], 20);
    // Image row r is found at file row 287 - r, so row 0 is compared with the last file row and
    // row 287 with the first.
    for (int r = 0; r < kHeight; ++r)
        ASSERT_EQ(0, std::memcmp(file.data() + kHeaderBytes + (kHeight - 1 - r) * kWidth,
                                 Row(image, r), kWidth))
            << "image row " << r;
}

TEST_F(BmpWrite, PackedBytesExpandToTwoPixelsEach) {
    vantor::SetImageLayoutKind(kSerial);
    struct Case {
        size_t byteIndex;
        uint8_t packed;
        uint8_t left, right;
    };
    // First byte, the last byte of the top row, the first byte of the second row, the last byte.
    const Case cases[] = {
        {0, 0x3C, 0x30, 0xC0},
        {127, 0xFF, 0xF0, 0xF0},
        {128, 0x0F, 0x00, 0xF0},
        {kPackedBytes - 1, 0xA5, 0xA0, 0x50},
    };
    Bytes packed(kFullBytes, 0x00); // a full-size buffer; only the first half is read
    for (const Case &c : cases)
        packed[c.byteIndex] = c.packed;
    std::string path = folder.file("packed.bmp");
    ASSERT_EQ(PSImgData2BMP(packed.data(), path.c_str()), 0);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), kBmpBytes);
    for (const Case &c : cases) {
        // Byte 128 covers pixels 256 and 257, which are row 1, columns 0 and 1. Its left pixel is
        // therefore at 1078 + 286 * 256 = 74,294.
        size_t pixel = 2 * c.byteIndex;
        size_t row = pixel / kWidth, column = pixel % kWidth;
        size_t at = kHeaderBytes + (kHeight - 1 - row) * kWidth + column;
        EXPECT_EQ(file[at], c.left) << "packed byte " << c.byteIndex;
        EXPECT_EQ(file[at + 1], c.right) << "packed byte " << c.byteIndex;
    }
    // Every other pixel came from a zero byte.
    size_t nonZero = 0;
    for (size_t i = kHeaderBytes; i < kBmpBytes; ++i)
        nonZero += file[i] != 0;
    // The four bytes expand to eight pixels, but the left one of 0Fh is 00h, which leaves seven.
    EXPECT_EQ(nonZero, 7u);
}

TEST_F(BmpWrite, LayoutFollowsTheMostRecentlyOpenedLinkKind) {
    // A first byte 3Ch is one pixel 3Ch in the full layout and the pixels 30h, C0h packed.
    Bytes image(kFullBytes, 0);
    image[0] = 0x3C;
    struct Step {
        int kind;
        bool packed;
    };
    // Packed comes up twice, each time followed by a full layout, so a setting that stuck after
    // its first change would fail.
    const Step steps[] = {{kSerial, true}, {kUsb, false}, {kSerial, true}, {kUDisk, false}};
    for (const Step &step : steps) {
        vantor::SetImageLayoutKind(step.kind);
        std::string path = folder.file("kind.bmp");
        ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);
        Bytes file = ReadFile(path);
        ASSERT_EQ(file.size(), kBmpBytes);
        // The top-left pixel starts the last row of the file.
        const uint8_t *topLeft = file.data() + kHeaderBytes + (kHeight - 1) * kWidth;
        if (step.packed) {
            EXPECT_EQ(topLeft[0], 0x30) << "kind " << step.kind;
            EXPECT_EQ(topLeft[1], 0xC0) << "kind " << step.kind;
        } else {
            EXPECT_EQ(topLeft[0], 0x3C) << "kind " << step.kind;
            EXPECT_EQ(topLeft[1], 0x00) << "kind " << step.kind;
        }
    }
}

TEST_F(BmpWrite, FailuresReturnMinusSixAndCreateNothing) {
    Bytes image = RandomBytes(kFullBytes, 3);
    // This folder is both a path that cannot be written as a file and the one entry allowed to
    // remain after each case.
    std::filesystem::create_directory(folder.path() / "sub");
    struct Case {
        const char *what;
        const uint8_t *image;
        std::string path;
        // A std::string cannot stand for a null pointer, so a flag tells the loop to pass nullptr.
        bool nullPath;
    };
    const Case cases[] = {
        {"folder that does not exist", image.data(), folder.file("missing/x.bmp"), false},
        {"path is a folder", image.data(), folder.file("sub"), false},
        {"empty path", image.data(), "", false},
        {"null image", nullptr, folder.file("null.bmp"), false},
        {"null path", image.data(), "", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PSImgData2BMP(c.image, c.nullPath ? nullptr : c.path.c_str()), -6) << c.what;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"sub"}) << c.what;
        // A temporary file could also have been created inside the target folder, which the
        // listing above would miss.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "sub")) << c.what;
    }
}

TEST_F(BmpWrite, ReplacesAnExistingFileWholeAndKeepsItsOwnerAndPermissions) {
    std::string path = folder.file("old.bmp");
    // Longer than a BMP, so any old bytes left behind the new image would make the size wrong.
    WriteFile(path, Bytes(200000, 0xAA));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // Root may keep another user's file in that user's hands.
    const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
    // A group of -1 leaves the group unchanged.
    ASSERT_EQ(chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);

    Bytes image = RandomBytes(kFullBytes, 4);
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);

    // Replaced whole; no temporary file left behind. (A symbolic link at the path is replaced
    // itself: tests/path_kinds.)
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"old.bmp"}));
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), kBmpBytes);
    EXPECT_EQ(0, std::memcmp(file.data() + kHeaderBytes, ReversedRows(image).data(), kFullBytes));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, owner);
}

// Runs fn in a child process and returns its exit status (fn's result + 128), -1 on a crash.
template <typename Fn> int InChild(Fn fn) {
    pid_t pid = fork();
    // _exit runs no destructors or exit handlers, so the child does not delete the parent's
    // folder. An exit status keeps only eight bits, so the offset carries small negative results:
    // -6 leaves as 122 and comes back as 122 - 128 = -6. The result of fn must lie between -128
    // and 127.
    if (pid == 0)
        _exit(fn() + 128);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) - 128;
}

TEST_F(BmpWrite, AWriteThatFailsHalfWayKeepsTheOldFile) {
    std::string path = folder.file("keep.bmp");
    Bytes old = RandomBytes(1000, 5);
    WriteFile(path, old);
    Bytes image = RandomBytes(kFullBytes, 6);

    // A file size limit of 4096 bytes makes the write fail after the header.
    int result = InChild([&] {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write return an error that the library can report.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        // Set in the child only, because a lowered hard limit cannot be raised again without
        // privilege and would spoil later tests.
        setrlimit(RLIMIT_FSIZE, &limit);
        return PSImgData2BMP(image.data(), path.c_str());
    });
    EXPECT_EQ(result, -6);
    EXPECT_EQ(ReadFile(path), old);
    // The partly written data must not stay behind under another name.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"keep.bmp"});
}

TEST_F(BmpWrite, AReadOnlyFileIsNotReplaced) {
    std::string path = folder.file("readonly.bmp");
    Bytes old = RandomBytes(500, 7);
    WriteFile(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Bytes image = RandomBytes(kFullBytes, 8);

    int result;
    if (geteuid() == 0) {
        // Root may write any file, so try as an unprivileged user that owns the folder.
        constexpr uid_t kNobody = 65534;
        // The unprivileged user owns the folder and may create files there, so the refusal has to
        // come from the file's own read-only mode.
        ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        result = InChild([&] {
            // The group changes first, since the process may no longer do so once it has given up
            // root. The result 100 keeps a failed switch apart from the expected -6.
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                return 100;
            return PSImgData2BMP(image.data(), path.c_str());
        });
    } else {
        result = PSImgData2BMP(image.data(), path.c_str());
    }
    EXPECT_EQ(result, -6);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"readonly.bmp"});
}

TEST_F(BmpWrite, InMemoryBmpMatchesTheFileAndStaysInsideItsBytes) {
    Bytes image = RandomBytes(kFullBytes, 9);
    std::string path = folder.file("same.bmp");
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);

    // The size the library asks for is 452 bytes more than the 74,806 it fills. The EEh bytes
    // behind the image must survive.
    constexpr size_t kAskedSize = 75258;
    Bytes bmp(kAskedSize, 0xEE);
    int length = -1;
    ASSERT_EQ(PSFingerData2BMPData(image.data(), bmp.data(), &length), 0);
    EXPECT_EQ(length, -1) << "the length is written only for a size query";
    EXPECT_EQ(Bytes(bmp.begin(), bmp.begin() + kBmpBytes), ReadFile(path));
    EXPECT_EQ(Bytes(bmp.begin() + kBmpBytes, bmp.end()), Bytes(kAskedSize - kBmpBytes, 0xEE));
}

TEST(BmpMemory, SizeQueryStoresTheBufferSizeToProvide) {
    Bytes image(kFullBytes, 1);
    // Far too small for a BMP: with a null image the call must only answer the size query and
    // leave these bytes alone.
    Bytes bmp(16, 0xEE);
    struct Case {
        const char *what;
        const uint8_t *image;
        uint8_t *bmp;
    };
    const Case cases[] = {{"null bmp", image.data(), nullptr},
                          {"null image", nullptr, bmp.data()},
                          {"both null", nullptr, nullptr}};
    for (const Case &c : cases) {
        int length = -1;
        EXPECT_EQ(PSFingerData2BMPData(c.image, c.bmp, &length), 0) << c.what;
        EXPECT_EQ(length, 75258) << c.what;
        // A size query with nowhere to store the size still succeeds.
        EXPECT_EQ(PSFingerData2BMPData(c.image, c.bmp, nullptr), 0) << c.what;
    }
    EXPECT_EQ(bmp, Bytes(16, 0xEE));
}

} // namespace
} // namespace image_tests
