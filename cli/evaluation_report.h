// The report folder of an evaluation: scores.csv, summary.json, the plots (drawn by the
// printbench-plots program where it is installed) and report.html, written into a new folder
// that takes the report's place only when whole.
#pragma once

#include "evaluation/evaluation_figures.h"
#include "evaluation/evaluation_run.h"
#include "evaluation/report_files.h"
#include "evaluation/sample_folder.h"

#include <string>

namespace cli {

// False with error when a file of the report cannot be written. Plots that could not be drawn
// do not fail the report: plotsSkipped then says why, and report.html shows no images.
bool WriteEvaluationReport(const std::string &folder,
                           const benchcore::evaluation::SampleFolder &samples,
                           const benchcore::evaluation::EvaluationResult &result,
                           const benchcore::evaluation::EvaluationFigures &figures,
                           const benchcore::evaluation::ReportContext &context,
                           std::string &plotsSkipped, std::string &error);

} // namespace cli
