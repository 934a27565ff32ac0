/*
 * Checks the figures that BuildLineReport draws from a list of run records, and the text and HTML
 * pages made from them. Run builds one record and Line a fixed set of seven, so the expected
 * numbers can be worked out by hand from that list. The tests cover yields, first-pass results,
 * failed steps, an empty report and the HTML escaping. Changing an entry of Line shifts the counts
 * in several tests at once.
 */
#include "line_report.h"
#include "report_formats.h"

#include <gtest/gtest.h>

namespace {

using results::RunRecord;

// A run of the station test: day, station, module, verdict, and the steps that failed.
RunRecord Run(const std::string &at, const std::string &station, const std::string &module,
              const std::string &verdict, std::vector<std::string> failed = {},
              const std::string &product = "") {
    RunRecord run;
    // Joining start time, station and module gives the runs of Line distinct ids, even when a
    // module is tested twice.
    run.runId = at + station + module;
    run.command = "test";
    run.startedAt = at;
    run.station = station;
    run.moduleId = module;
    run.verdict = verdict;
    run.planName = "default";
    run.product = product;
    // A passing step in each run shows that the Pareto counts failures only: "password" must not
    // turn up among its entries.
    run.steps.push_back({"password", "PASS", "", 1, {}});
    for (const std::string &step : failed)
        run.steps.push_back({step, "FAIL", "", 1, {}});
    return run;
}

// A small line: m1 fails then passes (a retest), m2 passes, m3 fails twice, one run without
// a module id passes, one run is stopped.
std::vector<RunRecord> Line() {
    return {
        Run("2027-01-01T08:00:00.000Z", "s1", "m1", "FAIL", {"capture"}),
        Run("2027-01-01T09:00:00.000Z", "s2", "m2", "PASS", {}, "FP-200"),
        Run("2027-01-01T10:00:00.000Z", "s1", "m3", "FAIL", {"capture", "notepad"}),
        Run("2027-01-02T08:00:00.000Z", "s2", "m1", "PASS"),
        Run("2027-01-02T09:00:00.000Z", "s1", "m3", "FAIL", {"image quality"}),
        Run("2027-01-02T10:00:00.000Z", "s1", "", "PASS"),
        Run("2027-01-02T11:00:00.000Z", "s2", "m4", "STOPPED"),
    };
}

TEST(LineReport, CountsYieldsPerDayStationAndProduct) {
    const results::LineReport r = results::BuildLineReport(Line());
    EXPECT_EQ(r.runs, 7);
    EXPECT_EQ(r.passed, 3);
    EXPECT_EQ(r.failed, 3);
    EXPECT_EQ(r.stopped, 1);
    // The stopped run stays out of the divisor: 3 passed of 3 + 3 verdicts is 50, where 3 of all 7
    // runs would be about 43.
    EXPECT_DOUBLE_EQ(r.YieldPercent(), 50);
    ASSERT_EQ(r.byDay.size(), 2u);
    EXPECT_EQ(r.byDay[0].key, "2027-01-01");
    EXPECT_EQ(r.byDay[0].runs, 3);
    EXPECT_EQ(r.byDay[0].passed, 1);
    EXPECT_EQ(r.byDay[1].runs, 3); // the stopped run is not a verdict on the module
    ASSERT_EQ(r.byStation.size(), 2u);
    EXPECT_EQ(r.byStation[0].key, "s1");
    // s1 ran m1 once, m3 twice and the module without an id once; only the last of these passed.
    EXPECT_EQ(r.byStation[0].runs, 4);
    EXPECT_EQ(r.byStation[0].passed, 1);
    ASSERT_EQ(r.byProduct.size(), 2u);
    EXPECT_EQ(r.byProduct[0].key, "FP-200"); // a plan's product; else the plan's name
    EXPECT_EQ(r.byProduct[1].key, "default");
    EXPECT_EQ(r.firstAt, "2027-01-01T08:00:00.000Z");
    // The stopped run gives no verdict, yet it still sets the end of the period.
    EXPECT_EQ(r.lastAt, "2027-01-02T11:00:00.000Z");
}

TEST(LineReport, FirstPassYieldAndRetestsFollowTheModuleId) {
    const results::LineReport r = results::BuildLineReport(Line());
    // m1 FAIL first, m2 PASS, m3 FAIL, the run without an id PASS; m4 only stopped.
    EXPECT_EQ(r.modules, 4);
    // m2 and the run without an id; the later pass of m1 does not count, as its first verdict was
    // FAIL.
    EXPECT_EQ(r.passedFirstTime, 2);
    ASSERT_EQ(r.retests.size(), 2u);
    EXPECT_EQ(r.retests[0].moduleId, "m1");
    EXPECT_EQ(r.retests[0].firstVerdict, "FAIL");
    EXPECT_EQ(r.retests[0].lastVerdict, "PASS");
    EXPECT_EQ(r.retests[1].moduleId, "m3");
    EXPECT_EQ(r.retests[1].lastVerdict, "FAIL");
}

TEST(LineReport, ParetoListsTheFailedStepsMostFirstWithTheirCumulativeShare) {
    const results::LineReport r = results::BuildLineReport(Line());
    ASSERT_EQ(r.pareto.size(), 3u);
    EXPECT_EQ(r.pareto[0].step, "capture");
    EXPECT_EQ(r.pareto[0].failures, 2);
    // The share is of failed steps, not of failed runs: capture has 2 of the 4 failures in Line,
    // and 2 of 3 failed runs would give about 67.
    EXPECT_DOUBLE_EQ(r.pareto[0].percent, 50);
    EXPECT_DOUBLE_EQ(r.pareto[2].cumulativePercent, 100);
    // The other two steps failed once each, so the running share goes 50, 75, 100. Their names are
    // not checked because they tie.
    EXPECT_LT(r.pareto[1].cumulativePercent, r.pareto[2].cumulativePercent);
}

TEST(LineReport, NoRunsGiveEmptyFiguresAndAPageWithoutNumbersOfNothing) {
    const results::LineReport r = results::BuildLineReport({});
    EXPECT_EQ(results::ReportText(r), "no runs\n");
    // With no verdicts the divisor is zero, and the yield must come out as 0 rather than as
    // not-a-number.
    EXPECT_DOUBLE_EQ(r.YieldPercent(), 0);
    const std::string html = results::ReportHtml(r, "empty");
    EXPECT_NE(html.find("</html>"), std::string::npos);
    EXPECT_EQ(html.find("nan"), std::string::npos);
}

TEST(LineReport, ThePageEscapesNamesAndDrawsOneBarPerDay) {
    std::vector<RunRecord> runs = Line();
    runs[0].station = "<script>alert(1)</script>";
    const std::string html = results::ReportHtml(results::BuildLineReport(runs), "A & B");
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(html.find("<title>A &amp; B</title>"), std::string::npos);
    for (const char *loads : {" src=", " href=", "<link", "<script", "url("}) // self-contained
        EXPECT_EQ(html.find(loads), std::string::npos) << loads;
    const size_t day = html.find("id=\"by-day\""), station = html.find("id=\"by-station\"");
    ASSERT_NE(day, std::string::npos);
    size_t bars = 0;
    // Counts the bars between the two section ids. When no bar is left, find returns npos, the
    // largest size_t, which ends the loop.
    for (size_t at = html.find("<rect", day); at < station; at = html.find("<rect", at + 1))
        ++bars;
    EXPECT_EQ(bars, 2u);
}

} // namespace
