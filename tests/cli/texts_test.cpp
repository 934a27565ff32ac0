// Texts the command line writes: its messages for refused notepad texts, JSON.
#include "notepad_messages.h"
#include "report.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cli {
namespace {

TEST(NotepadText, MessagesFollowTheLocale) {
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    std::string chinese = NotepadParseMessage(benchcore::NotepadParse::NoBlank);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    std::string english = NotepadParseMessage(benchcore::NotepadParse::NoBlank);
    unsetenv("LC_ALL");
    EXPECT_EQ(chinese, "值之间用一个空格隔开，例如 \"00 1A FF\"");
    EXPECT_EQ(english, "separate the values by one blank, for example \"00 1A FF\"");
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
    EXPECT_EQ(failed.exitStatus(), 41);
    EXPECT_EQ(failed.Json(), "{\"command\":\"search\",\"ok\":false,\"exit\":41,\"code\":9,"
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
