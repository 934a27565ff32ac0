/*
 * Builds the HTML page as one string, from the headline figures through three yield sections and
 * the Pareto section to the list of modules tested again. The figures and the order of the rows
 * come ready from the LineReport; the code here only formats them. Text that comes from the runs
 * goes through MarkupText before it is put into the page's own markup, and a new column with such
 * text must do the same.
 */
#include "report_formats.h"

#include "number_text.h"
#include "svg_chart.h"
#include "texts/markup_text.h"

namespace results {

namespace {

constexpr int kPercentDecimals = 1;
// The yield charts share this scale whatever their values, so that a bar of the same length means
// the same yield in each of them.
constexpr double kFullScalePercent = 100;

std::string Percent(double value) {
    return FixedNumber(value, kPercentDecimals) + "%";
}

// A row with 39 of 40 runs passed becomes a bar of value 97.5 labelled "97.5% of 40"; the number
// after "of" is the runs with a verdict, not the passed ones.
std::vector<Bar> YieldBars(const std::vector<YieldRow> &rows) {
    std::vector<Bar> bars;
    for (const YieldRow &row : rows)
        bars.push_back(
            {row.key, row.Percent(), Percent(row.Percent()) + " of " + std::to_string(row.runs)});
    return bars;
}

// The heading is written as it stands and must already be valid markup, while the row keys come
// from the runs and are escaped.
std::string YieldTable(const char *heading, const std::vector<YieldRow> &rows) {
    std::string out = std::string("<table><thead><tr><th>") + heading +
                      "</th><th>runs</th><th>passed</th><th>yield</th></tr></thead><tbody>\n";
    for (const YieldRow &row : rows)
        out += "<tr><td>" + benchcore::MarkupText(row.key) + "</td><td>" +
               std::to_string(row.runs) + "</td><td>" + std::to_string(row.passed) + "</td><td>" +
               Percent(row.Percent()) + "</td></tr>\n";
    return out + "</tbody></table>\n";
}

// The same rows feed the chart and the table below it, so the two cannot disagree. id, heading and
// column go into the markup unescaped, which holds as long as callers pass plain literals.
std::string Section(const char *id, const char *heading, const std::vector<YieldRow> &rows,
                    const char *column) {
    return std::string("<section id=\"") + id + "\"><h2>" + heading + "</h2>\n" +
           BarChartSvg(YieldBars(rows), kFullScalePercent, "%", heading) +
           YieldTable(column, rows) + "</section>\n";
}

// The style is written into the page itself, so the page needs no second file. Cells are aligned
// right for the numbers, and the first-child rule turns the first column, which holds names, back
// to the left.
constexpr const char *kStyle =
    "body{font-family:sans-serif;margin:24px auto;max-width:960px;color:#222}"
    "h1{font-size:22px}h2{font-size:17px;margin-top:28px}"
    "svg{width:100%;max-width:720px;height:auto;border:1px solid #e3e3e3;background:#fff}"
    "table{border-collapse:collapse;margin-top:8px}"
    "td,th{border:1px solid #ccc;padding:3px 10px;text-align:right}"
    "td:first-child,th:first-child{text-align:left}"
    ".figures{display:flex;gap:32px;flex-wrap:wrap}"
    ".figure{font-size:28px;font-weight:bold}.label{color:#555}";

} // namespace

std::string ReportHtml(const LineReport &r, const std::string &title) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<title>" +
                      benchcore::MarkupText(title) + "</title><style>" + kStyle +
                      "</style></head>\n<body>\n<h1>" + benchcore::MarkupText(title) + "</h1>\n";
    // An empty report still gives a whole page: 0 runs, blank times and yields of 0.0%, because
    // the percent methods return 0 when there is nothing to divide by.
    out += "<p>" + std::to_string(r.runs) + " runs from " + benchcore::MarkupText(r.firstAt) +
           " to " + benchcore::MarkupText(r.lastAt) + ": " + std::to_string(r.passed) + " PASS, " +
           std::to_string(r.failed) + " FAIL, " + std::to_string(r.stopped) + " stopped.</p>\n";
    out += "<div class=\"figures\"><div><div class=\"figure\" id=\"yield\">" +
           Percent(r.YieldPercent()) +
           "</div><div class=\"label\">yield</div></div>"
           "<div><div class=\"figure\" id=\"first-pass-yield\">" +
           Percent(r.FirstPassPercent()) + "</div><div class=\"label\">first-pass yield (" +
           std::to_string(r.passedFirstTime) + " of " + std::to_string(r.modules) +
           " modules)</div></div>"
           "<div><div class=\"figure\" id=\"retests\">" +
           std::to_string(r.retests.size()) +
           "</div><div class=\"label\">modules tested again</div></div></div>\n";
    out += Section("by-day", "Yield per day", r.byDay, "day");
    out += Section("by-station", "Yield per station", r.byStation, "station");
    out += Section("by-product", "Yield per product", r.byProduct, "product");

    // Both lists are filled in one loop, so that the same index means the same step in each. The
    // bars carry counts and the cumulative values are percentages, two different scales.
    std::vector<Bar> counts;
    std::vector<double> cumulative;
    for (const ParetoRow &row : r.pareto) {
        counts.push_back(
            {row.step, static_cast<double>(row.failures), std::to_string(row.failures)});
        cumulative.push_back(row.cumulativePercent);
    }
    out += "<section id=\"pareto\"><h2>Failures per step</h2>\n" +
           ParetoChartSvg(counts, cumulative, "Failures per step (Pareto)") +
           "<table><thead><tr><th>step</th><th>failures</th><th>share</th><th>cumulative</th>"
           "</tr></thead><tbody>\n";
    for (const ParetoRow &row : r.pareto)
        out += "<tr><td>" + benchcore::MarkupText(row.step) + "</td><td>" +
               std::to_string(row.failures) + "</td><td>" + Percent(row.percent) + "</td><td>" +
               Percent(row.cumulativePercent) + "</td></tr>\n";
    out += "</tbody></table></section>\n<section id=\"retest-list\"><h2>Modules tested again"
           "</h2>\n<table><thead><tr><th>module</th><th>runs</th><th>first</th><th>last</th>"
           "<th>first run</th><th>last run</th></tr></thead><tbody>\n";
    // The placeholder cell spans the six columns of the heading row above; colspan has to follow
    // when a column is added or removed.
    if (r.retests.empty())
        out += "<tr><td colspan=\"6\">none</td></tr>\n";
    for (const RetestRow &row : r.retests)
        out += "<tr><td>" + benchcore::MarkupText(row.moduleId) + "</td><td>" +
               std::to_string(row.runs) + "</td><td>" + benchcore::MarkupText(row.firstVerdict) +
               "</td><td>" + benchcore::MarkupText(row.lastVerdict) + "</td><td>" +
               benchcore::MarkupText(row.firstAt) + "</td><td>" +
               benchcore::MarkupText(row.lastAt) + "</td></tr>\n";
    return out + "</tbody></table></section>\n</body></html>\n";
}

} // namespace results
