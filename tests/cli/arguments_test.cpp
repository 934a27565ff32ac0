// The command line: options are checked against the command, numbers and hex values strictly.
#include "arguments.h"
#include "command_table.h"
#include "exit_codes.h"
#include "numbers.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

// Checks how the command line is parsed, how its numbers are read and how result codes become exit
// statuses. Argument lists go through ParseCommandLine together with the table from Commands(),
// which decides the options that each command takes. Refusals are compared by a part of their
// message, so the wording around it may change. The number tests also check what the output
// variable holds after a refusal.
struct ParseCase {
    std::vector<std::string> args;
    bool ok;
    std::string command;   // when ok
    std::string errorPart; // when not ok
};

TEST(Arguments, ParsesOrRefusesWithAReason) {
    const std::vector<ParseCase> cases = {
        {{"--json", "list"}, true, "list", ""},
        {{"list", "--json", "--com", "3"}, true, "list", ""},
        {{"--com", "3", "list"}, true, "list", ""},
        {{"--trace=/tmp/t", "count"}, true, "count", ""},
        {{"enroll", "--page=7"}, true, "enroll", ""},
        {{"set", "--baud", "9600"}, true, "set", ""},
        {{}, false, "", "no command given"},
        {{"lsit"}, false, "", "unknown command 'lsit'"},
        {{"list", "count"}, false, "", "unexpected argument 'count'"},
        {{"list", "-x"}, false, "", "unexpected argument '-x'"},
        {{"list", "--page", "1"}, false, "", "unknown option '--page' for command 'list'"},
        {{"convert", "--com", "1"}, false, "", "unknown option '--com'"},
        {{"enroll", "--page"}, false, "", "needs a value"},
        {{"empty", "--yes=1"}, false, "", "takes no value"},
        {{"--json", "--json", "list"}, false, "", "given twice"},
        {{"--baud", "9600", "set"}, false, "", "belongs after it"},
        {{"--com", "1", "convert"}, false, "", "does not apply to command 'convert'"},
        {{"--page", "1", "enroll"}, false, "", "unknown option '--page'"},
        // A command group: its name, then the command's own word.
        {{"results", "report", "--format", "html"}, true, "results report", ""},
        {{"--json", "results", "list", "--verdict", "FAIL"}, true, "results list", ""},
        {{"results"}, false, "", "command 'results' needs one of: list, export, report, sync"},
        {{"results", "lsit"}, false, "", "needs one of: list, export"},
        {{"results", "sync", "--verdict", "PASS"}, false, "", "unknown option '--verdict'"},
        {{"results", "list", "report"}, false, "", "unexpected argument 'report'"},
        {{"--com", "3", "results", "list"}, false, "", "does not apply to command 'results list'"},
        {{"test", "--station", "line-1", "--results", "none"}, true, "test", ""},
        {{"results", "--help"}, true, "results", ""},
    };
    for (const ParseCase &c : cases) {
        ParsedArgs parsed;
        std::string error;
        bool ok = ParseCommandLine(c.args, Commands(), parsed, error);
        std::string shown;
        for (const auto &a : c.args)
            shown += a + ' ';
        EXPECT_EQ(ok, c.ok) << shown << error;
        if (c.ok)
            EXPECT_EQ(parsed.command, c.command) << shown;
        else
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << shown << "-> " << error;
    }
}

TEST(Arguments, KeepsValuesAndFlags) {
    ParsedArgs parsed;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"notepad-write", "--page", "3", "--hex=AB CD", "--json"},
                                 Commands(), parsed, error))
        << error;
    // Value returns a pointer, so its presence is asserted before it is read.
    ASSERT_NE(parsed.Value("--hex"), nullptr);
    EXPECT_EQ(*parsed.Value("--hex"), "AB CD");
    EXPECT_EQ(*parsed.Value("--page"), "3");
    EXPECT_TRUE(parsed.Has("--json"));
    EXPECT_FALSE(parsed.Has("--trace"));
    // A value that looks like an option is still the option's value.
    ASSERT_TRUE(ParseCommandLine({"notepad-write", "--hex", "--page"}, Commands(), parsed, error));
    // The same ParsedArgs is used again, and the new value must replace the "AB CD" of the first
    // call.
    EXPECT_EQ(*parsed.Value("--hex"), "--page");
}

// The whole text has to be a number within both limits, which count as inside. Leading blanks and
// a plus sign are refused although the C library functions accept them, and twenty nines do not
// fit a long long.
TEST(Numbers, IntegersAreWholeAndInRange) {
    struct Case {
        const char *text;
        long long low, high;
        bool ok;
        long long value;
    } cases[] = {
        {"0", 0, 10, true, 0},      {"10", 0, 10, true, 10},
        {"11", 0, 10, false, 0},    {"-1", 0, 10, false, 0},
        {"-1", -5, 5, true, -1},    {"", 0, 10, false, 0},
        {" 1", 0, 10, false, 0},    {"1 ", 0, 10, false, 0},
        {"+1", 0, 10, false, 0},    {"0x1", 0, 10, false, 0},
        {"1e3", 0, 5000, false, 0}, {"99999999999999999999", 0, 65535, false, 0},
    };
    for (const Case &c : cases) {
        // -77 is outside the limits of these cases, so finding it afterwards shows that a refusal
        // wrote nothing.
        long long value = -77;
        EXPECT_EQ(ParseInteger(c.text, c.low, c.high, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -77) << c.text;
    }
}

TEST(Numbers, Hex8AndBaudRates) {
    uint32_t value = 0;
    EXPECT_TRUE(ParseHex8("5A3C9E71", value));
    EXPECT_EQ(value, 0x5A3C9E71u);
    EXPECT_TRUE(ParseHex8("ffffffff", value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // "0x3C9E71" and "5A3C 9E7" have eight characters like a good value, so the length alone is
    // not enough and each character must be a hex digit.
    for (const char *bad : {"5A3C9E7", "5A3C9E711", "5A3C9E7G", "5A3C 9E7", "", "0x3C9E71"})
        EXPECT_FALSE(ParseHex8(bad, value)) << bad;
    // The result is the rate divided by 9600: 57600 gives 6.
    const std::pair<const char *, int> rates[] = {
        {"9600", 1}, {"19200", 2}, {"38400", 4}, {"57600", 6}, {"115200", 12}};
    for (auto [text, multiple] : rates) {
        int m = 0;
        EXPECT_TRUE(ParseBaudRate(text, m)) << text;
        EXPECT_EQ(m, multiple) << text;
    }
    // 28800, 76800 and 230400 are multiples of 9600 too, so the rates must come from a fixed list.
    // "6" is a multiple and not a rate.
    for (const char *bad : {"4800", "28800", "76800", "230400", "6", "fast"}) {
        int m = 0;
        EXPECT_FALSE(ParseBaudRate(bad, m)) << bad;
    }
}

TEST(ExitCodes, CarryTheResultCode) {
    const std::pair<int, int> cases[] = {{0, 0},    {-1, 11},  {-9, 19},  {1, 33},  {19, 51},
                                         {31, 63},  {240, 64}, {246, 70}, {32, 99}, {-10, 130},
                                         {-11, 99}, {239, 99}, {247, 99}};
    for (auto [code, status] : cases)
        EXPECT_EQ(ExitForResult(code), status) << code;
}

} // namespace
} // namespace cli
