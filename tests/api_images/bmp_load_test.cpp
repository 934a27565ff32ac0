// PSGetImgDataFromBMP: which bytes it takes, the layout of each link kind, and refusals that
// leave the caller's buffer as it was.
#include "image_fixtures.h"

#include "core/library_state.h"
#include "links/link.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ostream>

namespace vantor {
// Names the link kind in test parameters.
void PrintTo(LinkKind kind, std::ostream *out) {
    *out << "link kind " << static_cast<int>(kind);
}
} // namespace vantor

namespace image_tests {
namespace {

using vantor::LinkKind;

// Loads BMP files through PSGetImgDataFromBMP and compares the buffer and length with values
// worked out here. The BmpLoad tests run once for each link kind: a serial handle gets 36,864
// packed bytes, top row first, and a length, while the other two get 73,728 bytes in file order
// and no length. Buffers and lengths start out with marker values, so a test can tell exactly what
// was written. Writing a BMP takes no handle and follows a separate shared layout setting, so the
// tests that write one set it first.
constexpr uint8_t kUntouched = 0x5A;
// A negative number that no successful load could store as a length.
constexpr int kLengthUntouched = -12345;

// A handle that opens nothing: only its link kind matters to the image functions.
struct FakeHandle {
    explicit FakeHandle(LinkKind kind) { link.kind = kind; }
    // The handle points into this object, so the FakeHandle must outlive every call that uses it.
    DeviceHandle handle() { return &link; }
    vantor::Link link;
};

// The packed layout of a full image, computed here independently of the library.
Bytes Packed(const Bytes &full) {
    // Each output byte takes the high four bits of two neighbouring pixels, the left one on top:
    // ABh, CDh gives A0h | 0Ch = ACh. The input must hold a full 73,728 bytes.
    Bytes packed(kPackedBytes);
    for (size_t k = 0; k < kPackedBytes; ++k)
        packed[k] = static_cast<uint8_t>((full[2 * k] & 0xF0) | (full[2 * k + 1] >> 4));
    return packed;
}

class BmpLoad : public ::testing::TestWithParam<LinkKind> {
  protected:
    // The layout setting outlives a test, so it goes back to 0 for whatever runs next.
    void TearDown() override { vantor::SetImageLayoutKind(0); }
    TempFolder folder;
};

TEST_P(BmpLoad, FilesTooShortOrMissingAreRefusedWithoutTouchingTheBuffer) {
    std::filesystem::create_directory(folder.path() / "folder");
    // A plain blocking open of a pipe for reading waits until a writer appears, so a loader that
    // did this would hang here instead of returning -7.
    ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);
    struct Case {
        const char *what;
        std::string path;
        long size; // < 0: do not create
    };
    // A file needs 1078 + 73,728 = 74,806 bytes, so 74,805 is the longest one that is still
    // refused.
    const Case cases[] = {
        {"empty file", folder.file("empty.bmp"), 0},
        {"header only", folder.file("header.bmp"), 1078},
        {"one byte short", folder.file("short.bmp"), 74805},
        {"missing file", folder.file("missing.bmp"), -1},
        {"a folder", folder.file("folder"), -1},
        {"a pipe without writer", folder.file("pipe"), -1},
        {"a device that never ends", "/dev/zero", -1},
    };
    FakeHandle device(GetParam());
    for (const Case &c : cases) {
        if (c.size >= 0)
            WriteFile(c.path, RandomBytes(static_cast<size_t>(c.size), 11));
        // Fresh for each case, so a write made by one case cannot be blamed on another.
        Bytes buffer(kFullBytes, kUntouched);
        int length = kLengthUntouched;
        EXPECT_EQ(PSGetImgDataFromBMP(device.handle(), c.path.c_str(), buffer.data(), &length), -7)
            << c.what;
        EXPECT_EQ(buffer, Bytes(kFullBytes, kUntouched)) << c.what;
        EXPECT_EQ(length, kLengthUntouched) << c.what;
    }
}

TEST_P(BmpLoad, MissingArgumentsAreRefusedWithoutTouchingAnything) {
    std::string path = folder.file("ok.bmp");
    // The file is valid, so the null argument is the only reason each call can fail.
    WriteFile(path, RandomBytes(kBmpBytes, 12));
    FakeHandle device(GetParam());
    Bytes buffer(kFullBytes, kUntouched);
    int length = kLengthUntouched;
    EXPECT_EQ(PSGetImgDataFromBMP(nullptr, path.c_str(), buffer.data(), &length), -7);
    EXPECT_EQ(PSGetImgDataFromBMP(device.handle(), nullptr, buffer.data(), &length), -7);
    EXPECT_EQ(PSGetImgDataFromBMP(device.handle(), path.c_str(), nullptr, &length), -7);
    EXPECT_EQ(buffer, Bytes(kFullBytes, kUntouched));
    EXPECT_EQ(length, kLengthUntouched);
}

// The pixels are the 73,728 bytes after offset 1078 whatever the header says and whatever
// follows them.
TEST_P(BmpLoad, TakesThePixelBytesAfterTheHeaderAndIgnoresTheRest) {
    // The exact minimum, and a longer file whose extra bytes must be ignored.
    const size_t sizes[] = {74806, 200000};
    FakeHandle device(GetParam());
    bool packed = GetParam() == LinkKind::Serial;
    for (size_t size : sizes) {
        Bytes file = RandomBytes(size, static_cast<uint32_t>(size)); // not even "BM"
        std::string path = folder.file("any.bmp");
        WriteFile(path, file);
        Bytes filePixels(file.begin() + kHeaderBytes, file.begin() + kHeaderBytes + kFullBytes);

        Bytes buffer(kFullBytes, kUntouched);
        int length = kLengthUntouched;
        ASSERT_EQ(PSGetImgDataFromBMP(device.handle(), path.c_str(), buffer.data(), &length), 0)
            << size;
        if (packed) {
            // Top row first, packed; the rest of the buffer and nothing else is written.
            Bytes expected = Packed(ReversedRows(filePixels));
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + kPackedBytes), expected) << size;
            EXPECT_EQ(Bytes(buffer.begin() + kPackedBytes, buffer.end()),
                      Bytes(kFullBytes - kPackedBytes, kUntouched))
                << size;
            EXPECT_EQ(length, 36864) << size;
        } else {
            EXPECT_EQ(buffer, filePixels) << size; // file order: bottom row first
            EXPECT_EQ(length, kLengthUntouched) << size;
        }
    }
}

TEST_P(BmpLoad, ImagesWrittenByTheLibraryComeBackInTheLinksLayout) {
    FakeHandle device(GetParam());
    bool packed = GetParam() == LinkKind::Serial;
    // PSImgData2BMP has no handle to ask, so the layout must be set before the call. The enum
    // values serve directly as the setting's numbers.
    vantor::SetImageLayoutKind(static_cast<int>(GetParam()));
    Bytes image = RandomBytes(kFullBytes, 13);
    image[0] = 0x12; // top-left pair 12h, 7Fh packs into 17h
    image[1] = 0x7F;
    // The serial input is packed first, which drops the low four bits of each pixel. That is why
    // the result below is compared with Packed(image) and not with the image itself.
    Bytes input = packed ? Packed(image) : image;
    if (packed)
        input.resize(kFullBytes); // the caller's buffer holds a full image's room
    std::string path = folder.file("round.bmp");
    ASSERT_EQ(PSImgData2BMP(input.data(), path.c_str()), 0);

    Bytes buffer(kFullBytes, kUntouched);
    int length = kLengthUntouched;
    ASSERT_EQ(PSGetImgDataFromBMP(device.handle(), path.c_str(), buffer.data(), &length), 0);
    if (packed) {
        EXPECT_EQ(buffer[0], 0x17);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + kPackedBytes), Packed(image));
    } else {
        // The writer turns the rows over and the loader leaves file order alone for these kinds,
        // so the round trip returns the image upside down.
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + kWidth),
                  Bytes(Row(image, kHeight - 1), Row(image, kHeight - 1) + kWidth))
            << "the bottom row comes first";
        EXPECT_EQ(buffer, ReversedRows(image));
    }
}

TEST(BmpLoadSerial, FullImageFileLoadsTopLeftPairIntoTheFirstByte) {
    TempFolder folder;
    // The file is written from a full image and then read through a serial handle: the layout used
    // for writing does not bind the one used for loading.
    vantor::SetImageLayoutKind(0);
    Bytes image(kFullBytes, 0);
    image[0] = 0x12;
    image[1] = 0x7F;
    image[(kHeight - 1) * kWidth] = 0xE0; // bottom-left: the first pixel of the last packed row
    std::string path = folder.file("full.bmp");
    ASSERT_EQ(PSImgData2BMP(image.data(), path.c_str()), 0);

    FakeHandle serial(LinkKind::Serial);
    Bytes buffer(kFullBytes, kUntouched);
    int length = 0;
    ASSERT_EQ(PSGetImgDataFromBMP(serial.handle(), path.c_str(), buffer.data(), &length), 0);
    EXPECT_EQ(length, 36864);
    EXPECT_EQ(buffer[0], 0x17);
    // A packed row is 128 bytes, so the last one starts at 36,864 - 128 = 36,736. Its first byte
    // packs E0h with the zero pixel beside it, which gives E0h.
    EXPECT_EQ(buffer[kPackedBytes - kWidth / 2], 0xE0);
}

// GoogleTest puts the returned text into the test's name, so it must be unique for each kind and
// hold only letters, digits and underscores.
std::string KindName(const ::testing::TestParamInfo<LinkKind> &info) {
    switch (info.param) {
    case LinkKind::Usb: return "Usb";
    case LinkKind::Serial: return "Serial";
    case LinkKind::UDisk: return "UDisk";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(LinkKinds, BmpLoad,
                         ::testing::Values(LinkKind::Usb, LinkKind::Serial, LinkKind::UDisk),
                         KindName);

} // namespace
} // namespace image_tests
