// The files of an evaluation report: scores.csv (one line per comparison), summary.json (the
// figures) and report.html (one page with the figures and the plots). Each file is written whole
// under a temporary name and then renamed, so a reader never sees half a file.
#pragma once

#include "evaluation/evaluation_run.h"

#include <string>
#include <vector>

namespace benchcore::evaluation {

// "kind,first,second,score" and one line per comparison: genuine|impostor, the two sample names.
std::string ScoresCsv(const SampleFolder &folder, const EvaluationResult &result);

// The figures as one JSON object; rates are fractions (0.0125 = 1.25 %), null when undefined.
std::string SummaryJson(const SampleFolder &folder, const EvaluationResult &result);

struct PlotFile {
    std::string fileName; // relative to the report folder, e.g. "det.png"
    std::string caption;
};

// One self-contained page: the figures as a table and the plots as images beside it.
std::string ReportHtml(const SampleFolder &folder, const EvaluationResult &result,
                       const std::vector<PlotFile> &plots);

// Writes text to path through a temporary file in the same folder; false with a reason.
bool WriteWholeFile(const std::string &path, const std::string &text, std::string &error);

// Creates the folder (and missing parents); false with a reason when it is not a folder.
bool MakeReportFolder(const std::string &path, std::string &error);

} // namespace benchcore::evaluation
