#include "evaluation_report.h"

#include "evaluation/report_folder.h"

#ifdef PRINTBENCH_EVALUATION_PLOTS
#include "chart_files.h"
#endif

namespace cli {

namespace ev = benchcore::evaluation;

bool WriteEvaluationReport(const std::string &folder, const ev::SampleFolder &samples,
                           const ev::EvaluationResult &result, const ev::EvaluationFigures &figures,
                           const ev::ReportContext &context, std::string &error) {
    ev::ReportFolder report;
    if (!report.Begin(folder, error) ||
        !report.Add("scores.csv", ev::ScoresCsv(samples, result), error) ||
        !report.Add("summary.json", ev::SummaryJson(samples, result, figures, context), error))
        return false;
    std::vector<ev::PlotFile> plots;
#ifdef PRINTBENCH_EVALUATION_PLOTS
    const plots::ChartData data = plots::MakeChartData(result, figures, ev::kModulePassScore);
    if (!plots::SaveEvaluationPlots(data, report.Staging(), plots, error))
        return false;
#endif
    return report.Add("report.html", ev::ReportHtml(samples, result, figures, context, plots),
                      error) &&
           report.Commit(error);
}

} // namespace cli
