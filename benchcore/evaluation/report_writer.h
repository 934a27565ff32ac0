// Writes the whole report folder of an evaluation, the same from the command line and from
// PrintBench: scores.csv and summary.json, the plots (drawn by the caller into the new folder),
// then report.html, all of it put in the path's place only when complete.
#pragma once

#include "evaluation/evaluation_figures.h"
#include "evaluation/report_files.h"

#include <functional>
#include <string>
#include <vector>

namespace benchcore::evaluation {

// Draws the plots into folder (which already holds scores.csv and summary.json) and lists the
// files; false with a reason fails the report. Empty: a report without plots.
using DrawPlots = std::function<bool(const std::string &folder, std::vector<PlotFile> &written,
                                     std::string &error)>;

bool WriteReport(const std::string &path, const SampleFolder &samples,
                 const EvaluationResult &result, const EvaluationFigures &figures,
                 const ReportContext &context, const DrawPlots &drawPlots, std::string &error);

} // namespace benchcore::evaluation
