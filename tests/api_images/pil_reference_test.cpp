// BMP files checked against an independent decoder and encoder (PIL, run by Debian's Python).
#include "image_fixtures.h"

#include "core/library_state.h"
#include "links/link.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace image_tests {
namespace {

// Fixture that checks the interpreter and PIL before a test body runs, and gives the test a folder
// for the files the two sides exchange.
class PilReference : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both come with the project's package list (python3-pil), so their absence is a fault.
        ASSERT_EQ(access(PYTHON_INTERPRETER, X_OK), 0) << PYTHON_INTERPRETER << " is missing";
        ASSERT_EQ(RunProgram({PYTHON_INTERPRETER, "-c", "import PIL"}), 0)
            << "PIL is missing: install python3-pil";
        // The layout kind is state of the library, not of the fixture. The decode test leaves it
        // at 1, so it is put back to 0 before a test starts.
        vantor::SetImageLayoutKind(0);
    }
    int Tool(const std::string &mode, const std::string &in, const std::string &out) {
        return RunProgram({PYTHON_INTERPRETER, PIL_BMP_TOOL, mode, in, out});
    }
    TempFolder folder;
};

TEST_F(PilReference, PilDecodesTheLibrarysFileToTheSamePixels) {
    struct Case {
        const char *what;
        int kind;
        Bytes input;
        Bytes expected; // top row first
    };
    Bytes full = RandomBytes(kFullBytes, 21);
    // A packed image: byte k holds pixels 2k and 2k+1, each v standing for grey v * 16.
    Bytes packed = RandomBytes(kFullBytes, 22);
    Bytes expanded(kFullBytes);
    // Spreads one packed byte over two grey pixels, high nibble first: 0xA7 becomes 160 and 112.
    for (size_t k = 0; k < kPackedBytes; ++k) {
        expanded[2 * k] = static_cast<uint8_t>((packed[k] >> 4) * 16);
        expanded[2 * k + 1] = static_cast<uint8_t>((packed[k] & 0x0F) * 16);
    }
    const Case cases[] = {{"full", 0, full, full}, {"packed", 1, packed, expanded}};
    for (const Case &c : cases) {
        vantor::SetImageLayoutKind(c.kind);
        std::string bmp = folder.file(std::string(c.what) + ".bmp");
        std::string raw = folder.file(std::string(c.what) + ".raw");
        ASSERT_EQ(PSImgData2BMP(c.input.data(), bmp.c_str()), 0) << c.what;
        ASSERT_EQ(Tool("decode", bmp, raw), 0) << c.what;
        EXPECT_EQ(ReadFile(raw), c.expected) << c.what;
    }
}

TEST_F(PilReference, PilsBmpLoadsIntoTheSamePixels) {
    Bytes image = RandomBytes(kFullBytes, 23);
    std::string raw = folder.file("pil.raw");
    std::string bmp = folder.file("pil.bmp");
    WriteFile(raw, image);
    ASSERT_EQ(Tool("encode", raw, bmp), 0);
    Bytes file = ReadFile(bmp);
    ASSERT_GE(file.size(), kBmpBytes);
    // Offset 10 of a BMP holds the start of the pixels: 14 bytes of file header, 40 of info header
    // and 256 palette entries of 4 bytes make 1078.
    ASSERT_EQ(Le32(file, 10), kHeaderBytes) << "PIL no longer writes a 1078-byte header";
    // Offset 22 holds the height; a positive value means that the rows are stored bottom-up.
    ASSERT_EQ(Le32(file, 22), uint32_t(kHeight)) << "PIL no longer stores the bottom row first";

    vantor::Link usb;
    usb.kind = vantor::LinkKind::Usb;
    Bytes loaded(kFullBytes, 0);
    int length = -1;
    ASSERT_EQ(PSGetImgDataFromBMP(&usb, bmp.c_str(), loaded.data(), &length), 0);
    EXPECT_EQ(loaded, ReversedRows(image)) << "a USB load gives the bottom row first";

    vantor::Link serial;
    serial.kind = vantor::LinkKind::Serial;
    ASSERT_EQ(PSGetImgDataFromBMP(&serial, bmp.c_str(), loaded.data(), &length), 0);
    EXPECT_EQ(length, int(kPackedBytes));
    // The serial load is compared with the unreversed image, so it starts at the top row. Two
    // pixels share a byte, the left one in the high nibble: 0xA7 and 0x3C give 0xA3.
    for (size_t k = 0; k < kPackedBytes; ++k)
        ASSERT_EQ(loaded[k], (image[2 * k] & 0xF0) | (image[2 * k + 1] >> 4)) << "byte " << k;
}

} // namespace
} // namespace image_tests
