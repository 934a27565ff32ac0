// printbench-plots: draws the plots of `printbench-cli evaluate` as PNG files, so that the
// command line itself needs no widget toolkit. printbench-cli runs it when it is installed.
//   printbench-plots REPORT_FOLDER
//       det.png, histogram.png and rates.png into a report folder, from its scores.csv (the
//       figures recomputed by the evaluation code)
//   printbench-plots --compare PNG REPORT_FOLDER REPORT_FOLDER...
//       the DET curves of several finished reports on one plot, as the file PNG
// Standard output gets one line per plot written, "file<TAB>caption"; errors go to standard error
// with exit status 1, usage mistakes 2.
#include "chart_files.h"

#include "evaluation/run_comparison.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ev = benchcore::evaluation;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: printbench-plots REPORT_FOLDER\n"
    "       printbench-plots --compare PNG REPORT_FOLDER REPORT_FOLDER...\n"
    "Draws det.png, histogram.png and rates.png into a report folder of\n"
    "`printbench-cli evaluate --out`, from its scores.csv; with --compare the DET curves of\n"
    "several reports on one plot, as the file PNG.\n";
constexpr char kCompareCaption[] = "DET curves of the compared runs";

// Qt's messages about the session it runs in (no XDG_RUNTIME_DIR outside a login, the offscreen
// platform) say nothing about the plots; what goes wrong with them is reported by this program.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtFatalMsg || type == QtCriticalMsg)
        std::fprintf(stderr, "printbench-plots: %s\n", message.toLocal8Bit().constData());
}

int Failed(const std::string &error) {
    std::fprintf(stderr, "printbench-plots: %s\n", error.c_str());
    return kExitFailed;
}

// A report folder read back; the plots need no intervals, so no resampling.
bool ReadReport(const std::string &folder, ev::ComparedRun &run, std::string &error) {
    ev::FigureOptions options;
    options.resamples = 0;
    return ev::ReadRun(folder, options, run, error);
}

int DrawReport(const std::string &folder) {
    ev::ComparedRun run;
    std::string error;
    if (!ReadReport(folder, run, error))
        return Failed(error);
    std::vector<ev::PlotFile> written;
    const plots::ChartData data =
        plots::MakeChartData(run.result, run.figures, ev::kModulePassScore);
    if (!plots::SaveEvaluationPlots(data, folder, written, error))
        return Failed(error);
    for (const auto &plot : written)
        std::printf("%s\t%s\n", plot.fileName.c_str(), plot.caption.c_str());
    return EXIT_SUCCESS;
}

int DrawCompare(const std::string &png, const std::vector<std::string> &folders) {
    std::vector<plots::NamedChartData> named;
    std::string error;
    for (const std::string &folder : folders) {
        ev::ComparedRun run;
        if (!ReadReport(folder, run, error))
            return Failed(error);
        named.push_back({QString::fromStdString(folder),
                         plots::MakeChartData(run.result, run.figures, ev::kModulePassScore)});
    }
    if (!plots::SaveCompareDetPlot(named, png, error))
        return Failed(error);
    std::printf("%s\t%s\n", std::filesystem::path(png).filename().c_str(), kCompareCaption);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(kUsage, stdout);
        return EXIT_SUCCESS;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("printbench-plots %s\n", PRINTBENCH_PLOTS_VERSION);
        return EXIT_SUCCESS;
    }
    const bool compare = !args.empty() && args[0] == "--compare";
    if (compare ? args.size() < 4 : args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    qInstallMessageHandler(QuietMessages);
    const int status =
        compare ? DrawCompare(args[1], {args.begin() + 2, args.end()}) : DrawReport(args[0]);
    return std::fflush(stdout) == 0 ? status : kExitFailed;
}
