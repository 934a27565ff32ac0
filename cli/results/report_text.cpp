/*
 * Lays the report out as plain text for a terminal: two summary lines, three yield tables, the
 * retests and the failing steps. Columns are made by padding with spaces, and rows keep the order
 * the report gives them.
 */
#include "number_text.h"
#include "report_formats.h"

#include <algorithm>

namespace results {

namespace {

constexpr int kPercentDecimals = 1;
constexpr size_t kKeyColumn = 24;

// The width is a minimum, and at least one space is always added: a key of 30 characters in a
// column of 24 becomes 31 long, so it never runs into the next column.
std::string Pad(std::string text, size_t width) {
    text.resize(std::max(text.size() + 1, width), ' ');
    return text;
}

std::string Percent(double value) {
    return FixedNumber(value, kPercentDecimals) + "%";
}

// Passed comes before runs, so 39 of 40 reads "39/40" and then "97.5%".
void YieldTable(std::string &out, const char *title, const std::vector<YieldRow> &rows) {
    out += std::string("\n") + title + "\n";
    for (const YieldRow &row : rows)
        out += "  " + Pad(row.key, kKeyColumn) +
               Pad(std::to_string(row.passed) + "/" + std::to_string(row.runs), 12) +
               Percent(row.Percent()) + "\n";
}

} // namespace

std::string ReportText(const LineReport &r) {
    std::string out;
    // Without runs there are no first and last times for the summary line to show.
    if (r.runs == 0)
        return "no runs\n";
    out += "runs " + std::to_string(r.runs) + " from " + r.firstAt + " to " + r.lastAt + ": " +
           std::to_string(r.passed) + " PASS, " + std::to_string(r.failed) + " FAIL, " +
           std::to_string(r.stopped) + " stopped\n";
    out += "yield " + Percent(r.YieldPercent()) + ", first-pass yield " +
           Percent(r.FirstPassPercent()) + " (" + std::to_string(r.passedFirstTime) + " of " +
           std::to_string(r.modules) + " modules passed their first test)\n";
    YieldTable(out, "yield per day", r.byDay);
    YieldTable(out, "yield per station", r.byStation);
    YieldTable(out, "yield per product", r.byProduct);
    out += "\nretests: " + std::to_string(r.retests.size()) + " modules tested more than once\n";
    for (const RetestRow &row : r.retests)
        out += "  " + Pad(row.moduleId, kKeyColumn) + Pad(std::to_string(row.runs) + " runs", 9) +
               "first " + row.firstVerdict + ", last " + row.lastVerdict + "\n";
    out += "\nfailures per step (Pareto)\n";
    if (r.pareto.empty())
        out += "  none\n";
    // The cumulative figure is the sum down to this row, so it makes sense only while the rows
    // keep the report's order, most failures first.
    for (const ParetoRow &row : r.pareto)
        out += "  " + Pad(row.step, kKeyColumn) + Pad(std::to_string(row.failures), 7) +
               Pad(Percent(row.percent), 8) + "cumulative " + Percent(row.cumulativePercent) + "\n";
    return out;
}

} // namespace results
