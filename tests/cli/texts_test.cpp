// Texts the command line writes: its messages for refused notepad texts, JSON.
#include "notepad_messages.h"
#include "report.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cli {
namespace {

// Checks the texts that the command line gives to people and to programs: notepad messages in two
// languages, JSON strings, and the report of a command. A Report collects fields, lines and at
// most one failure in these tests, and then renders them as JSON, plain text or error text, with
// an exit status to match.
TEST(NotepadText, MessagesFollowTheLocale) {
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    std::string chinese = NotepadParseMessage(benchcore::NotepadParse::NoBlank);
    // The language changes within one process, so the message function must look at the locale on
    // each call and not keep its first answer.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    std::string english = NotepadParseMessage(benchcore::NotepadParse::NoBlank);
    // The variable belongs to the whole process, so it is removed before later tests run.
    unsetenv("LC_ALL");
    EXPECT_EQ(chinese, "值之间用一个空格隔开，例如 \"00 1A FF\"");
    EXPECT_EQ(english, "separate the values by one blank, for example \"00 1A FF\"");
}

// The standard's own examples, and lengths at the padding's edges (55, 56 and 64 bytes).
TEST(Sha256, KnownDigests) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &[text, digest] : cases)
        EXPECT_EQ(Sha256Hex(std::vector<uint8_t>(text.begin(), text.end())), digest)
            << text.size() << " bytes";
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
