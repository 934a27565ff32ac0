#include "connection_string.h"
#include "line_report.h"
#include "number_text.h"
#include "report_formats.h"
#include "run_export.h"
#include "run_filter.h"
#include "sqlite_connection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace {

TEST(MaskPassword, HidesThePasswordOfTheUserPartAndOfParameters) {
    const std::pair<const char *, const char *> cases[] = {
        {"postgresql://bench:secret@db.line:5432/results",
         "postgresql://bench:***@db.line:5432/results"},
        {"postgresql://bench@db/results", "postgresql://bench@db/results"},
        {"postgres://u:p%40ss@h/d?sslmode=require", "postgres://u:***@h/d?sslmode=require"},
        {"postgresql://u:a@b/c@host/db", "postgresql://u:***@host/db"}, // unencoded @ and /
        {"postgresql://u:a?b&password=c@host/db", "postgresql://u:***@host/db"},
        {"postgresql:///results?host=/run/pg&password=secret&user=u",
         "postgresql:///results?host=/run/pg&password=***&user=u"},
        {"postgresql://h/d?password=", "postgresql://h/d?password=***"},
        {"postgresql://h:5432/d", "postgresql://h:5432/d"},
        {"/var/lib/results.sqlite", "/var/lib/results.sqlite"},
    };
    for (const auto &[uri, shown] : cases)
        EXPECT_EQ(results::MaskPassword(uri), shown) << uri;
}

TEST(ChooseTarget, AFileAServerOrNothing) {
    results::ResultsTarget t;
    std::string error;
    ASSERT_TRUE(results::ChooseTarget("postgresql://h/d", t, error));
    EXPECT_TRUE(t.Server());
    EXPECT_FALSE(t.localPath.empty()); // the queue
    ASSERT_TRUE(results::ChooseTarget("/tmp/x.sqlite", t, error));
    EXPECT_EQ(t.localPath, "/tmp/x.sqlite");
    EXPECT_FALSE(t.Server());
    ASSERT_TRUE(results::ChooseTarget("none", t, error));
    EXPECT_TRUE(t.off);
    for (const char *refused : {"mysql://u:pw@h/d", "host=db password=pw", " dbname = pw"}) {
        EXPECT_FALSE(results::ChooseTarget(refused, t, error)) << refused;
        EXPECT_EQ(error.find("pw"), std::string::npos) << error;
    }
    ASSERT_TRUE(results::ChooseTarget("/data/a=b.sqlite", t, error)); // a path with '='
    EXPECT_EQ(t.localPath, "/data/a=b.sqlite");
}

TEST(DateRange, DaysCountWholeAndTimesAreChecked) {
    struct Case {
        const char *from, *to;
        bool ok;
        const char *wantFrom, *wantBefore;
    };
    const Case cases[] = {
        {"2027-01-01", "2027-01-31", true, "2027-01-01T00:00:00.000Z", "2027-02-01T00:00:00.000Z"},
        {"2028-02-28", "2028-02-29", true, "2028-02-28T00:00:00.000Z", "2028-03-01T00:00:00.000Z"},
        {"2027-12-31T23:59:59Z", "2027-12-31T23:59:59.250Z", true, "2027-12-31T23:59:59.000Z",
         "2027-12-31T23:59:59.251Z"},
        {"2027-02-29", nullptr, false, "", ""},
        {"2027-1-01", nullptr, false, "", ""},
        {"2027-01-01T24:00:00Z", nullptr, false, "", ""},
        {"2027-01-01T10:00:00", nullptr, false, "", ""},
        {"2027-01-01T10:00:00+01:00", nullptr, false, "", ""},
        {"yesterday", nullptr, false, "", ""},
        {"", nullptr, false, "", ""},
    };
    for (const Case &c : cases) {
        results::RunFilter filter;
        std::string error, from = c.from, to = c.to ? c.to : "";
        EXPECT_EQ(results::SetDateRange(&from, c.to ? &to : nullptr, filter, error), c.ok) << from;
        if (!c.ok) {
            EXPECT_NE(error.find(from), std::string::npos);
            continue;
        }
        EXPECT_EQ(filter.from.value_or(""), c.wantFrom);
        EXPECT_EQ(filter.before.value_or(""), c.wantBefore);
    }
}

TEST(SqlitePlaceholders, NumberedParametersOnly) {
    EXPECT_EQ(results::SqlitePlaceholders("a = $1 AND b = $12 AND c = '$'"),
              "a = ?1 AND b = ?12 AND c = '$'");
}

// The German locale; when the machine has not generated it, compiled into a private folder
// (glibc reads $LOCPATH at setlocale).
bool GermanLocale() {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr)
        return true;
    const std::string folder = "/tmp/results-locale-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0 || // warnings still give a locale
                      std::filesystem::exists(folder + "/de_DE.UTF-8");
    setenv("LOCPATH", folder.c_str(), 1);
    const bool ok = made && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::filesystem::remove_all(folder);
    return ok;
}

// A station under a decimal-comma locale writes the same numbers as anywhere else.
TEST(Numbers, ADecimalCommaLocaleDoesNotLeak) {
    const char *old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    ASSERT_TRUE(GermanLocale()) << "no de_DE.UTF-8 locale (package locales)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale does not use a decimal comma";
    results::RunRecord run;
    run.runId = "r";
    run.verdict = "PASS";
    run.startedAt = "2027-01-01T00:00:00.000Z";
    run.steps.push_back({"image quality", "PASS", "", 12.5, {{"image_mean", 131.25}}});
    results::RunRecord failed = run;
    failed.runId = "f";
    failed.verdict = "FAIL";
    const results::LineReport report = results::BuildLineReport({run, failed, run});
    const std::string texts[] = {results::ExactNumber(0.5),      results::FixedNumber(2.25, 2),
                                 results::RunsCsv({run}),        results::RunsJson({run}),
                                 results::ReportJson(report),    results::ReportText(report),
                                 results::ReportHtml(report, "")};
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(texts[0], "0.5");
    EXPECT_EQ(texts[1], "2.25");
    EXPECT_NE(texts[2].find(",12.5,"), std::string::npos);
    EXPECT_NE(texts[2].find("image_mean=131.25"), std::string::npos);
    EXPECT_NE(texts[3].find("\"image_mean\":131.25"), std::string::npos);
    EXPECT_NE(texts[4].find("\"yield_percent\":66.67"), std::string::npos);
    EXPECT_NE(texts[5].find("66.7%"), std::string::npos);
    EXPECT_NE(texts[6].find("66.7%"), std::string::npos);
    for (const std::string &text : texts)
        EXPECT_EQ(text.find("66,"), std::string::npos) << text;
    double value = 0;
    EXPECT_TRUE(results::ReadNumber("131.25", value));
    EXPECT_DOUBLE_EQ(value, 131.25);
    EXPECT_FALSE(results::ReadNumber("131,25", value));
}

TEST(Csv, FieldsWithCommasQuotesAndLineBreaksAreQuoted) {
    results::RunRecord run;
    run.runId = "r";
    run.message = "a, \"b\"\nc";
    const std::string csv = results::RunsCsv({run});
    EXPECT_NE(csv.find(",\"a, \"\"b\"\"\nc\","), std::string::npos) << csv;
}

} // namespace
