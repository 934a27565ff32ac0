// Runs for other programs and for people: CSV (one row per step, the run's fields repeated, so
// that a spreadsheet can filter by either), a JSON array of runs with their steps, and the
// listing's text lines.
#pragma once

#include "run_record.h"

#include <string>
#include <vector>

namespace results {

std::string RunsCsv(const std::vector<RunRecord> &runs);
std::string RunsJson(const std::vector<RunRecord> &runs);
// One line per run: start, station, module, command, verdict, the failed steps.
std::string RunsText(const std::vector<RunRecord> &runs);

} // namespace results
