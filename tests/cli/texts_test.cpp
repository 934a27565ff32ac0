// Texts the command line reads and writes: notepad pages, the information page, JSON.
#include "info_page.h"
#include "notepad_text.h"
#include "report.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cli {
namespace {

NotepadPage Page(std::initializer_list<uint8_t> head) {
    NotepadPage page{};
    std::copy(head.begin(), head.end(), page.begin());
    return page;
}

TEST(NotepadText, ReadsTheBenchForms) {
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
    for (const Case &c : cases) {
        NotepadPage page;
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
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 37 + 5);
    std::string text = FormatNotepadText(page);
    EXPECT_EQ(text.size(), 96u);
    EXPECT_EQ(text.substr(0, 9), "05 2A 4F ");
    EXPECT_EQ(text.back(), ' ');
    NotepadPage back{};
    EXPECT_EQ(ParseNotepadText(text, back), NotepadParse::Ok);
    EXPECT_EQ(back, page);
}

TEST(NotepadText, MessagesFollowTheLocale) {
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    std::string chinese = NotepadParseMessage(NotepadParse::NoBlank);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    std::string english = NotepadParseMessage(NotepadParse::NoBlank);
    unsetenv("LC_ALL");
    EXPECT_EQ(chinese,
              "输入格式错误，请重新输入!\r\n\r\n格式为: 00 FF (每个16进制数之间用一个空格隔开)");
    EXPECT_EQ(english, "Input format error, please re-enter! \r\n\r\n format: 00 FF (hexadecimal "
                       "number between with a separate space)");
}

TEST(InfoPage, FieldsAndText) {
    std::array<uint8_t, 512> page{};
    page[4] = 0x03, page[5] = 0xE8; // 1000 pages
    page[7] = 5;                    // level 5
    page[8] = 0x12, page[9] = 0x34, page[10] = 0xAB, page[11] = 0xCD;
    page[13] = 3;  // 256-byte packets
    page[15] = 12; // 115200 baud
    const char model[8] = {'M', 'O', 'D', 'E', 'L', '6', 0, 0};
    std::copy(model, model + 8, page.begin() + 28);
    const char version[8] = {'V', 0, '1', '.', '0', 0, 0, 0};
    std::copy(version, version + 8, page.begin() + 36);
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

TEST(Json, StringsAreEscapedAndValid) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\r\nnext\t", "\"line\\r\\nnext\\t\""},
        {std::string("\x01\x7f", 2), "\"\\u0001\\u007f\""},
        {"执行成功 √", "\"执行成功 √\""},
        {"\xff"
         "a",
         "\"\\ufffda\""},                              // not UTF-8
        {"\xe6\x89", "\"\\ufffd\\ufffd\""},            // cut short
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},            // over-long form
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // surrogate
    };
    for (const auto &[text, json] : cases)
        EXPECT_EQ(JsonString(text), json) << text;
}

TEST(Json, ReportObject) {
    Report ok("list");
    ok.Field("pages", std::vector<long long>{0, 7});
    ok.Field("capacity", 1000LL);
    ok.Field("capacity", 300LL); // a field set twice keeps its place and takes the new value
    ok.Field("fast", false);
    ok.Line("pages: 0 7");
    EXPECT_EQ(ok.Json(),
              "{\"command\":\"list\",\"ok\":true,\"exit\":0,\"pages\":[0,7],\"capacity\":300,"
              "\"fast\":false}\n");
    EXPECT_EQ(ok.Text(), "pages: 0 7\n");
    EXPECT_EQ(ok.ErrorText(), "");

    Report failed("search");
    failed.FailWithCode(9, "search found no finger");
    EXPECT_EQ(failed.exitStatus(), 109);
    EXPECT_EQ(failed.Json(), "{\"command\":\"search\",\"ok\":false,\"exit\":109,\"code\":9,"
                             "\"error\":\"search found no finger\"}\n");
    EXPECT_EQ(failed.ErrorText(), "printbench-cli search: search found no finger\n");

    Report noModule("open");
    noModule.FailWithCode(-2, "nothing answered", 4);
    EXPECT_EQ(noModule.exitStatus(), 4);
    Report refused("match");
    refused.Fail(0, "denied");
    EXPECT_EQ(refused.exitStatus(), 1) << "a failure never exits 0";
}

} // namespace
} // namespace cli
