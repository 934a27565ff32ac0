#include "evaluation_report.h"

#include "evaluation/report_writer.h"

#ifdef PRINTBENCH_EVALUATION_PLOTS
#include "chart_files.h"
#endif

namespace cli {

namespace ev = benchcore::evaluation;

bool WriteEvaluationReport(const std::string &folder, const ev::SampleFolder &samples,
                           const ev::EvaluationResult &result, const ev::EvaluationFigures &figures,
                           const ev::ReportContext &context, std::string &error) {
    ev::DrawPlots draw;
#ifdef PRINTBENCH_EVALUATION_PLOTS
    draw = [&](const std::string &staging, std::vector<ev::PlotFile> &written,
               std::string &reason) {
        const plots::ChartData data = plots::MakeChartData(result, figures, ev::kModulePassScore);
        return plots::SaveEvaluationPlots(data, staging, written, reason);
    };
#endif
    return ev::WriteReport(folder, samples, result, figures, context, draw, error);
}

} // namespace cli
