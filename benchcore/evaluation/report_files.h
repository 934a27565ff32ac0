// The files of an evaluation report: scores.csv (one line per comparison), summary.json (every
// figure, and what was tested) and report.html (one page with the figures and the plots).
#pragma once

#include "evaluation/evaluation_figures.h"
#include "evaluation/evaluation_run.h"

#include <string>
#include <utility>
#include <vector>

namespace benchcore::evaluation {

using TextFields = std::vector<std::pair<std::string, std::string>>;

// What was tested, when and how, as the report names it.
struct ReportContext {
    std::string started, ended; // UTC, "2027-01-03T07:43:11Z"
    std::string programVersion, libraryVersion;
    TextFields module;  // link, device, baud, information page fields, firmware
    TextFields options; // the options of the run, as given
};

// "kind,first,second,score,rejected": one line per comparison: genuine|impostor, the two sample
// names, the score (0 for a rejected comparison) and 1 when the comparison was rejected.
std::string ScoresCsv(const SampleFolder &folder, const EvaluationResult &result);

// The figures as one JSON object; rates are fractions (0.0125 = 1.25 %), null when undefined.
std::string SummaryJson(const SampleFolder &folder, const EvaluationResult &result,
                        const EvaluationFigures &figures, const ReportContext &context);

struct PlotFile {
    std::string fileName; // relative to the report folder, e.g. "det.png"
    std::string caption;
};

// One self-contained page: the figures as a table and the plots as images beside it.
std::string ReportHtml(const SampleFolder &folder, const EvaluationResult &result,
                       const EvaluationFigures &figures, const ReportContext &context,
                       const std::vector<PlotFile> &plots);

// Why a sample has no template, in English ("" for an enrolled sample).
std::string FailureReason(const Enrolment &enrolment);

// "finished", "stopped" or "failed".
const char *EndName(EvaluationResult::End end);

// The time now as UTC "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcNow();

} // namespace benchcore::evaluation
