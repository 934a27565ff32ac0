// evaluate compare REPORT_DIR REPORT_DIR...: the figures of finished evaluations side by side
// with their 95 % intervals, which differences the intervals resolve, and (with --out) a folder
// with comparison.json and the DET curves of all runs on one plot.
#include "commands.h"

#include "exit_codes.h"

#include "evaluation/json_writer.h"
#include "evaluation/report_folder.h"
#include "evaluation/run_comparison.h"

#include "plots_program.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace cli {

namespace ev = benchcore::evaluation;

namespace {

constexpr size_t kColumn = 30;

std::string Percent(double fraction) {
    return ev::FixedNumber(100.0 * fraction, 3) + " %";
}

std::string Cell(const ev::FigureInterval &f) {
    std::string text = Percent(f.value);
    if (f.defined)
        text +=
            " [" + ev::FixedNumber(100 * f.low, 2) + ", " + ev::FixedNumber(100 * f.high, 2) + "]";
    return text;
}

std::string ComparisonJson(const std::vector<ev::ComparedRun> &runs,
                           const std::vector<ev::FigureDifference> &differences) {
    ev::JsonWriter json;
    json.BeginObject().Key("runs").BeginArray();
    for (const ev::ComparedRun &run : runs) {
        json.BeginObject().Key("folder").Text(run.folder);
        json.Key("genuine_comparisons").Unsigned(run.figures.fused.rates.genuine);
        json.Key("impostor_comparisons").Unsigned(run.figures.fused.rates.impostor);
        for (const std::string &name : ev::ComparedFigureNames()) {
            const ev::FigureInterval f = ev::FigureOf(run.figures, name);
            json.Key(name).BeginObject().Key("value").Number(f.value);
            if (f.defined)
                json.Key("low").Number(f.low).Key("high").Number(f.high);
            json.EndObject();
        }
        json.EndObject();
    }
    json.EndArray().Key("differences").BeginArray();
    for (const ev::FigureDifference &d : differences)
        json.BeginObject()
            .Key("figure")
            .Text(d.figure)
            .Key("first")
            .Text(runs[d.first].folder)
            .Key("second")
            .Text(runs[d.second].folder)
            .Key("resolved")
            .Bool(d.resolved)
            .Key("lower")
            .Text(runs[d.lower].folder)
            .EndObject();
    json.EndArray().EndObject();
    return json.Finish();
}

// comparison.json and, where printbench-plots is installed, det.png (else plotSkipped says why).
bool WriteComparison(const std::string &out, const std::vector<ev::ComparedRun> &runs,
                     const std::vector<ev::FigureDifference> &differences, std::string &plotSkipped,
                     std::string &error) {
    ev::ReportFolder folder;
    if (!folder.Begin(out, error) ||
        !folder.Add("comparison.json", ComparisonJson(runs, differences), error))
        return false;
    std::vector<std::string> reports;
    for (const ev::ComparedRun &run : runs)
        reports.push_back(run.folder);
    DrawCompareDetPlot(folder.Staging() + "/det.png", reports, plotSkipped);
    return folder.Commit(error);
}

} // namespace

void RunEvaluateCompare(CommandContext &ctx, const std::vector<std::string> &folders) {
    std::string out;
    long long resamples = ev::kDefaultResamples, seed = 1;
    if (!ctx.Text("--out", out, false) ||
        !ctx.Integer("--resamples", 0, 100000, resamples, false) ||
        !ctx.Integer("--seed", 0, std::numeric_limits<long long>::max(), seed, false))
        return;
    if (folders.size() < 2) {
        ctx.report.Fail(kExitUsage, "evaluate compare needs at least two report folders");
        return;
    }
    std::string error;
    if (!out.empty() && !ev::CheckReportFolder(out, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ev::FigureOptions options;
    options.resamples = static_cast<int>(resamples);
    options.seed = static_cast<uint64_t>(seed);
    std::vector<ev::ComparedRun> runs(folders.size());
    for (size_t i = 0; i < folders.size(); ++i)
        if (!ev::ReadRun(folders[i], options, runs[i], error)) {
            ctx.report.Fail(kExitFile, error);
            return;
        }
    const std::vector<ev::FigureDifference> differences = ev::CompareRuns(runs);

    std::string header(kColumn, ' ');
    for (size_t i = 0; i < runs.size(); ++i) {
        std::string name = "run " + std::to_string(i + 1);
        name.resize(kColumn, ' ');
        header += name;
    }
    ctx.report.Line(header);
    for (const std::string &name : ev::ComparedFigureNames()) {
        std::string line = name;
        line.resize(kColumn, ' ');
        for (const ev::ComparedRun &run : runs) {
            std::string cell = Cell(ev::FigureOf(run.figures, name));
            cell.resize(std::max(kColumn, cell.size() + 1), ' ');
            line += cell;
        }
        ctx.report.Line(line);
    }
    for (size_t i = 0; i < runs.size(); ++i)
        ctx.report.Line("run " + std::to_string(i + 1) + ": " + runs[i].folder + " (" +
                        std::to_string(runs[i].figures.fused.rates.genuine) + " genuine, " +
                        std::to_string(runs[i].figures.fused.rates.impostor) + " impostor)");
    std::vector<std::string> resolved;
    for (const ev::FigureDifference &d : differences)
        if (d.resolved)
            resolved.push_back(d.figure + ": run " + std::to_string(d.lower + 1) +
                               " is lower than run " +
                               std::to_string((d.lower == d.first ? d.second : d.first) + 1));
    if (resolved.empty())
        ctx.report.Line("no difference is resolved by the 95 % intervals");
    for (const std::string &line : resolved)
        ctx.report.Line("resolved " + line);
    ctx.report.Field("runs", folders);
    ctx.report.Field("resolved", resolved);
    for (size_t i = 0; i < runs.size(); ++i)
        for (const std::string &name : ev::ComparedFigureNames()) {
            const ev::FigureInterval f = ev::FigureOf(runs[i].figures, name);
            std::string key = name == "EER*" ? "star_eer" : name;
            for (char &c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ctx.report.Field("run" + std::to_string(i + 1) + "_" + key + "_percent", 100 * f.value);
        }
    if (!out.empty()) {
        std::string plotSkipped;
        if (!WriteComparison(out, runs, differences, plotSkipped, error)) {
            ctx.report.Fail(kExitFile, error);
            return;
        }
        if (!plotSkipped.empty()) {
            Warn("plot skipped: " + plotSkipped);
            ctx.report.Field("plot_skipped", plotSkipped);
        }
        ctx.report.Line("comparison written to " + out);
    }
}

} // namespace cli
