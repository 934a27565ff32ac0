// The report folder of an evaluation: scores.csv, summary.json, the plots (when the program is
// built with them) and report.html, written into a new folder that takes the report's place only
// when whole.
#pragma once

#include "evaluation/evaluation_figures.h"
#include "evaluation/evaluation_run.h"
#include "evaluation/report_files.h"
#include "evaluation/sample_folder.h"

#include <string>

namespace cli {

bool WriteEvaluationReport(const std::string &folder,
                           const benchcore::evaluation::SampleFolder &samples,
                           const benchcore::evaluation::EvaluationResult &result,
                           const benchcore::evaluation::EvaluationFigures &figures,
                           const benchcore::evaluation::ReportContext &context, std::string &error);

} // namespace cli
