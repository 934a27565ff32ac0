#include "evaluation_report.h"

#include "evaluation/report_writer.h"
#include "plots_program.h"

namespace cli {

namespace ev = benchcore::evaluation;

bool WriteEvaluationReport(const std::string &folder, const ev::SampleFolder &samples,
                           const ev::EvaluationResult &result, const ev::EvaluationFigures &figures,
                           const ev::ReportContext &context, std::string &plotsSkipped,
                           std::string &error) {
    // The plots program reads the scores and figures back from the new folder; a report whose
    // plots could not be drawn is written without them.
    const ev::DrawPlots draw = [&](const std::string &staging, std::vector<ev::PlotFile> &written,
                                   std::string &) {
        if (!DrawReportPlots(staging, written, plotsSkipped))
            written.clear();
        return true;
    };
    return ev::WriteReport(folder, samples, result, figures, context, draw, error);
}

} // namespace cli
