// A line report as people and programs read it: aligned text, one JSON object, and one
// self-contained HTML page (its charts are inline SVG; it loads nothing from elsewhere).
// Numbers are written with a decimal point under every locale.
#pragma once

#include "line_report.h"

#include <string>

namespace results {

std::string ReportText(const LineReport &report);
std::string ReportJson(const LineReport &report);
// title: what the page shows ("Line yield, 2027-01-01 to 2027-01-07").
std::string ReportHtml(const LineReport &report, const std::string &title);

} // namespace results
