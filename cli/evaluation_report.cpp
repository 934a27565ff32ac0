/*
 * Writes the result files of an evaluation into one folder, stopping at the first failure with the
 * reason in error. The plots come first because the HTML report takes their list; without plot
 * support the list stays empty.
 */
#include "evaluation_report.h"

#include "evaluation/report_files.h"

#ifdef PRINTBENCH_EVALUATION_PLOTS
#include "chart_files.h"
#endif

namespace cli {

namespace ev = benchcore::evaluation;

bool WriteEvaluationReport(const std::string &folder, const ev::SampleFolder &samples,
                           const ev::EvaluationResult &result, std::string &error) {
    std::vector<ev::PlotFile> plots;
#ifdef PRINTBENCH_EVALUATION_PLOTS
    const plots::ChartData data =
        plots::MakeChartData(result.Scores(ev::PairKind::Genuine),
                             result.Scores(ev::PairKind::Impostor), ev::kModulePassScore);
    if (!plots::SaveEvaluationPlots(data, folder, plots, error))
        return false;
#endif
    // && keeps the order and skips the files after a failure; those already written stay in the
    // folder.
    return ev::WriteWholeFile(folder + "/scores.csv", ev::ScoresCsv(samples, result), error) &&
           ev::WriteWholeFile(folder + "/summary.json", ev::SummaryJson(samples, result), error) &&
           ev::WriteWholeFile(folder + "/report.html", ev::ReportHtml(samples, result, plots),
                              error);
}

} // namespace cli
