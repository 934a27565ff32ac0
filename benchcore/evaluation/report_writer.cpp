/*
 * Assembles the report in a local ReportFolder, so that a failure before Commit returns early and
 * the destructor removes the unfinished folder.
 */
#include "evaluation/report_writer.h"

#include "evaluation/report_folder.h"

namespace benchcore::evaluation {

bool WriteReport(const std::string &path, const SampleFolder &samples,
                 const EvaluationResult &result, const EvaluationFigures &figures,
                 const ReportContext &context, const DrawPlots &drawPlots, std::string &error) {
    ReportFolder report;
    if (!report.Begin(path, error) ||
        !report.Add("scores.csv", ScoresCsv(samples, result), error) ||
        !report.Add("summary.json", SummaryJson(samples, result, figures, context), error))
        return false;
    // Filled by drawPlots before the page is written, because ReportHtml needs the list; without a
    // drawPlots it stays empty.
    std::vector<PlotFile> plots;
    if (drawPlots && !drawPlots(report.Staging(), plots, error))
        return false;
    return report.Add("report.html", ReportHtml(samples, result, figures, context, plots), error) &&
           report.Commit(error);
}

} // namespace benchcore::evaluation
