/*
 * Writes the report as one JSON object on a single line with a newline at its end, joining the
 * pieces by hand. Text values go through cli::JsonString, which also supplies their quotes, and
 * numbers are written bare. Programs read the result by its key names, so renaming a key breaks
 * them.
 */
#include "number_text.h"
#include "report_formats.h"

#include "report.h"

namespace results {

namespace {

constexpr int kPercentDecimals = 2;

// No percent sign is added, as the value must stay a JSON number: 2 of 3 gives 66.67. FixedNumber
// writes 0.00 for a value that is not finite, which JSON could not express.
std::string Percent(double value) {
    return FixedNumber(value, kPercentDecimals);
}

// The comma goes in front of each element but the first, so no trailing comma can arise and an
// empty list gives "[]".
std::string YieldArray(const std::vector<YieldRow> &rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i)
        out += std::string(i ? "," : "") + "{\"key\":" + cli::JsonString(rows[i].key) +
               ",\"runs\":" + std::to_string(rows[i].runs) +
               ",\"passed\":" + std::to_string(rows[i].passed) +
               ",\"yield_percent\":" + Percent(rows[i].Percent()) + "}";
    return out + "]";
}

} // namespace

// The first piece ends inside the open "retests" array; the loop fills it, and the piece after the
// loop closes it and opens "pareto".
std::string ReportJson(const LineReport &r) {
    std::string out =
        "{\"runs\":" + std::to_string(r.runs) + ",\"passed\":" + std::to_string(r.passed) +
        ",\"failed\":" + std::to_string(r.failed) + ",\"stopped\":" + std::to_string(r.stopped) +
        ",\"first_at\":" + cli::JsonString(r.firstAt) +
        ",\"last_at\":" + cli::JsonString(r.lastAt) +
        ",\"yield_percent\":" + Percent(r.YieldPercent()) +
        ",\"modules\":" + std::to_string(r.modules) +
        ",\"passed_first_time\":" + std::to_string(r.passedFirstTime) +
        ",\"first_pass_yield_percent\":" + Percent(r.FirstPassPercent()) +
        ",\"by_day\":" + YieldArray(r.byDay) + ",\"by_station\":" + YieldArray(r.byStation) +
        ",\"by_product\":" + YieldArray(r.byProduct) + ",\"retests\":[";
    for (size_t i = 0; i < r.retests.size(); ++i) {
        const RetestRow &row = r.retests[i];
        out += std::string(i ? "," : "") + "{\"module_id\":" + cli::JsonString(row.moduleId) +
               ",\"runs\":" + std::to_string(row.runs) +
               ",\"first_verdict\":" + cli::JsonString(row.firstVerdict) +
               ",\"last_verdict\":" + cli::JsonString(row.lastVerdict) +
               ",\"first_at\":" + cli::JsonString(row.firstAt) +
               ",\"last_at\":" + cli::JsonString(row.lastAt) + "}";
    }
    out += "],\"pareto\":[";
    for (size_t i = 0; i < r.pareto.size(); ++i) {
        const ParetoRow &row = r.pareto[i];
        out += std::string(i ? "," : "") + "{\"step\":" + cli::JsonString(row.step) +
               ",\"failures\":" + std::to_string(row.failures) +
               ",\"percent\":" + Percent(row.percent) +
               ",\"cumulative_percent\":" + Percent(row.cumulativePercent) + "}";
    }
    // Closes the "pareto" array and then the object opened at the start.
    return out + "]}\n";
}

} // namespace results
