// The report folder of an evaluation: scores.csv, summary.json, the plots (when the program is
// built with them) and report.html.
#pragma once

#include "evaluation/evaluation_run.h"
#include "evaluation/sample_folder.h"

#include <string>

namespace cli {

bool WriteEvaluationReport(const std::string &folder,
                           const benchcore::evaluation::SampleFolder &samples,
                           const benchcore::evaluation::EvaluationResult &result,
                           std::string &error);

} // namespace cli
