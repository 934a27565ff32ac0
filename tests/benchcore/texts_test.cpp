// The texts both programs read and show: notepad pages and the information page.
#include "module/info_page.h"
#include "texts/notepad_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace benchcore {
namespace {

// Checks two conversions between module bytes and readable text. Notepad pages of 32 bytes are
// parsed from hex text and formatted back to it, and a 512-byte information page is parsed into
// fields from which the hardware text is built. Page pads a short list of bytes with zeros, the
// same result that the parser must give for a short text.
NotepadPage Page(std::initializer_list<uint8_t> head) {
    NotepadPage page{};
    std::copy(head.begin(), head.end(), page.begin());
    return page;
}

TEST(NotepadText, ReadsTheBenchForms) {
    // 32 values of two digits with 31 blanks between them make the 95 characters checked at the
    // end.
    const std::string demo = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 12 23 56 78 9A BC "
                             "DE F0 00 00 00 00 00 00 00 00";
    struct Case {
        std::string text;
        NotepadParse result;
        NotepadPage page;
    } cases[] = {
        {"", NotepadParse::Ok, Page({})},
        {"AB", NotepadParse::Ok, Page({0xAB})},
        {"AB ", NotepadParse::Ok, Page({0xAB})},
        {"ab 0f", NotepadParse::Ok, Page({0xAB, 0x0F})},
        {demo, NotepadParse::Ok,
         Page({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
               0xCC, 0xDD, 0xEE, 0xFF, 0x12, 0x23, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0})},
        {"A", NotepadParse::BadLength, {}},
        {"AB D", NotepadParse::BadLength, {}},
        {"ABD", NotepadParse::NoBlank, {}},
        {"AB  CD", NotepadParse::NoBlank, {}},
        {"AG 00", NotepadParse::NotHex, {}},
        {"00 0-", NotepadParse::NotHex, {}},
        {demo + " 01", NotepadParse::BadLength, {}}, // 33 values
    };
    // Length is judged in groups of three characters, where the last blank may be missing: "AB D"
    // has 4 and breaks off within a value. In "AB  CD" the sixth character is 'D' where a blank is
    // due, so the answer is NoBlank and not NotHex.
    for (const Case &c : cases) {
        NotepadPage page;
        // A filler that is not zero makes both results visible: a short text must clear the bytes
        // after its values, and a refused one must leave the filler.
        page.fill(0x5A);
        EXPECT_EQ(ParseNotepadText(c.text, page), c.result) << '"' << c.text << '"';
        if (c.result == NotepadParse::Ok)
            EXPECT_EQ(page, c.page) << c.text;
        else
            EXPECT_EQ(page[0], 0x5A) << "a refused text leaves the page alone: " << c.text;
    }
    EXPECT_EQ(demo.size(), 95u);
}

TEST(NotepadText, ShownFormReadsBack) {
    NotepadPage page{};
    // The values wrap at 256 and begin 5, 42, 79, which are the 05 2A 4F expected below.
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 37 + 5);
    std::string text = FormatNotepadText(page);
    // The shown form puts a blank after the last value as well, so it has 32 * 3 = 96 characters,
    // and the parser has to accept that.
    EXPECT_EQ(text.size(), 96u);
    EXPECT_EQ(text.substr(0, 9), "05 2A 4F ");
    EXPECT_EQ(text.back(), ' ');
    NotepadPage back{};
    EXPECT_EQ(ParseNotepadText(text, back), NotepadParse::Ok);
    EXPECT_EQ(back, page);
}

TEST(InfoPage, FieldsAndText) {
    std::array<uint8_t, 512> page{};
    // Numbers on the page are stored high byte first: 0x03E8 is 1000.
    page[4] = 0x03, page[5] = 0xE8; // 1000 pages
    page[7] = 5;                    // level 5
    page[8] = 0x12, page[9] = 0x34, page[10] = 0xAB, page[11] = 0xCD;
    page[13] = 3;  // 256-byte packets
    page[15] = 12; // 115200 baud
    const char model[8] = {'M', 'O', 'D', 'E', 'L', '6', 0, 0};
    std::copy(model, model + 8, page.begin() + 28);
    // The zero after 'V' is skipped and does not end the text, so the version reads V1.0.
    const char version[8] = {'V', 0, '1', '.', '0', 0, 0, 0};
    std::copy(version, version + 8, page.begin() + 36);
    // The name fills its 8 bytes without a closing zero, so the field width has to end it.
    std::copy_n("SENSOR88", 8, page.begin() + 52);
    page[60] = 'X'; // past the sensor name: not part of it
    ModuleInfo info = ParseInfoPage(page);
    EXPECT_EQ(info.capacity, 1000);
    EXPECT_EQ(info.securityLevel, 5);
    EXPECT_EQ(info.packetSizeCode, 3);
    EXPECT_EQ(info.baudMultiple, 12);
    EXPECT_EQ(AddressHex(info), "1234ABCD");
    EXPECT_EQ(HardwareInfoText(info, false), "DataBaseSize: 1000\r\n"
                                             "SecureLevel:  5\r\n"
                                             "Address:    0x1234ABCD\r\n"
                                             "ProductSN:    MODEL6\r\n"
                                             "SoftwareVersion:V1.0\r\n"
                                             "SensorName:   SENSOR88\r\n");
    EXPECT_EQ(HardwareInfoText(info, true), "指纹库大小: 1000\r\n"
                                            "安全等级: 5\r\n"
                                            "设备地址: 0x1234ABCD\r\n"
                                            "产品型号: MODEL6\r\n"
                                            "软件版本: V1.0\r\n"
                                            "传感器名称: SENSOR88\r\n");
}

TEST(InfoPage, BytesAboveAsciiAreCharactersAndPacketSizes) {
    std::array<uint8_t, 512> page{};
    const uint8_t model[8] = {'A', 0xB5, 0, 0xFF, 0, 0, 0, 0};
    std::copy(model, model + 8, page.begin() + 28);
    // Each byte from 0x80 up becomes the Unicode character of the same number, written as two
    // bytes of UTF-8. The 0xFF behind a zero byte is still read.
    EXPECT_EQ(ParseInfoPage(page).model, "A\u00B5\u00FF");
    // Codes 0 to 3 mean 32 shifted left by the code, so 3 gives 256. A code outside that range
    // gives 0.
    const std::pair<int, int> sizes[] = {{0, 32}, {1, 64}, {2, 128}, {3, 256}, {4, 0}, {-1, 0}};
    for (auto [code, bytes] : sizes)
        EXPECT_EQ(PacketSizeBytes(code), bytes) << code;
}

} // namespace
} // namespace benchcore
