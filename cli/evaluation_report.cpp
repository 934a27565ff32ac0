#include "evaluation_report.h"

#include "evaluation/report_files.h"

namespace cli {

namespace ev = benchcore::evaluation;

bool WriteEvaluationReport(const std::string &folder, const ev::SampleFolder &samples,
                           const ev::EvaluationResult &result, std::string &error) {
    std::vector<ev::PlotFile> plots;
    return ev::WriteWholeFile(folder + "/scores.csv", ev::ScoresCsv(samples, result), error) &&
           ev::WriteWholeFile(folder + "/summary.json", ev::SummaryJson(samples, result), error) &&
           ev::WriteWholeFile(folder + "/report.html", ev::ReportHtml(samples, result, plots),
                              error);
}

} // namespace cli
