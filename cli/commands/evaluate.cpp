// evaluate: the module's own extraction and matching over a collected sample folder. Progress
// goes to standard error; the figures to standard output (or --json); with --out a report folder
// gets scores.csv, summary.json, the plots (where printbench-plots is installed) and report.html.
#include "commands.h"

#include "evaluation_report.h"
#include "exit_codes.h"
#include "progress.h"

#include "evaluation/evaluation_run.h"
#include "evaluation/report_files.h"
#include "evaluation/sample_folder.h"

#include "stop_request.h"
#include "template_length.h"

#include "evaluation/evaluation_figures.h"
#include "evaluation/json_writer.h"
#include "evaluation/report_folder.h"
#include "module/info_page.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace cli {

namespace ev = benchcore::evaluation;

namespace {

constexpr long long kMaxResamples = 100000;
constexpr double kBitsPerByte = 11; // 8N2: start, eight data bits, two stop bits

// Progress with the time left: on a terminal one line redrawn in place (at most ten times a
// second), in a pipe or a log a line every two seconds; both show the end of each phase.
class ProgressLines : public ev::Observer {
  public:
    void OnProgress(const ev::Progress &p) override {
        const auto now = std::chrono::steady_clock::now();
        const bool end = p.done == p.total;
        if (!end && now - last_ < (terminal_ ? std::chrono::milliseconds(100)
                                             : std::chrono::milliseconds(2000)))
            return;
        last_ = now;
        const std::string text =
            std::string(p.phase == ev::Phase::Images ? "images " : "comparisons ") +
            std::to_string(p.done) + "/" + std::to_string(p.total) + ", about " +
            ev::FixedNumber(p.secondsLeft, 0) + " s left";
        if (terminal_) {
            // "\r" goes back to the line's start and "\033[K" clears what a longer line left.
            std::fprintf(stderr, "\r%s\033[K%s", text.c_str(), end ? "\n" : "");
            std::fflush(stderr);
        } else {
            Notice(text);
        }
    }
    bool StopRequested() override { return cli::StopRequested(); }

  private:
    const bool terminal_ = ProgressMeter::Shown();
    std::chrono::steady_clock::time_point last_{};
};

std::string Percent(double fraction) {
    return ev::FixedNumber(100.0 * fraction, 3) + " %";
}

std::string WithInterval(const ev::RateFigure &f) {
    std::string text = Percent(f.rate);
    if (f.interval.method != ev::Interval::Method::None)
        text += " [" + Percent(f.interval.low) + ", " + Percent(f.interval.high) + "]";
    return text;
}

void RateFields(Report &report, const std::string &name, const ev::RateFigure &f) {
    report.Field(name + "_percent", 100 * f.rate);
    report.Field(name + "_low_percent", 100 * f.interval.low);
    report.Field(name + "_high_percent", 100 * f.interval.high);
}

void MatchingLines(Report &report, const char *eerName, const ev::MatchingFigures &m) {
    const ev::ErrorRates &r = m.rates;
    std::string line = std::string(eerName) + " " + Percent(r.eer) + " in [" + Percent(r.eerLow) +
                       ", " + Percent(r.eerHigh) + "] at threshold " +
                       std::to_string(r.eerThreshold);
    if (m.eerInterval.defined)
        line += ", 95 % [" + Percent(m.eerInterval.low) + ", " + Percent(m.eerInterval.high) +
                "] over fingers";
    report.Line(line);
    report.Line(std::string("  FMR100 ") + WithInterval(m.fmr100) + ", FMR1000 " +
                WithInterval(m.fmr1000) + ", ZeroFMR " + WithInterval(m.zeroFmr) + ", ZeroFNMR " +
                WithInterval(m.zeroFnmr));
}

void MatchingFields(Report &report, const std::string &prefix, const ev::MatchingFigures &m) {
    const ev::ErrorRates &r = m.rates;
    report.Field(prefix + "eer_percent", 100 * r.eer);
    report.Field(prefix + "eer_threshold", static_cast<long long>(r.eerThreshold));
    if (m.eerInterval.defined) {
        report.Field(prefix + "eer_low_percent", 100 * m.eerInterval.low);
        report.Field(prefix + "eer_high_percent", 100 * m.eerInterval.high);
    }
    RateFields(report, prefix + "fmr100", m.fmr100);
    RateFields(report, prefix + "fmr1000", m.fmr1000);
    RateFields(report, prefix + "zero_fmr", m.zeroFmr);
    RateFields(report, prefix + "zero_fnmr", m.zeroFnmr);
}

// The JSON summary gives rates in percent; summary.json keeps the fractions whole.
void AddFigures(Report &report, const ev::SampleFolder &folder, const ev::EvaluationResult &result,
                const ev::EvaluationFigures &figures) {
    const ev::ErrorRates &rates = figures.fused.rates;
    report.Line(std::to_string(folder.fingerCount()) + " fingers x " +
                std::to_string(folder.samplesPerFinger) +
                " samples: " + std::to_string(folder.samples.size()) + " images, " +
                std::to_string(folder.missing.size()) + " missing");
    report.Line("failure to acquire " + std::to_string(result.FailedToAcquire()) + " (FTA " +
                WithInterval(figures.failureToAcquire) + "), failure to enrol " +
                std::to_string(result.FailedToEnrol()) + " (FTE " +
                WithInterval(figures.failureToEnrol) + ")");
    report.Line(std::to_string(rates.genuine) + " genuine and " + std::to_string(rates.impostor) +
                " impostor comparisons; REJENROLL " + std::to_string(figures.rejEnroll) +
                ", REJNGRA " + std::to_string(figures.rejNgra) + ", REJNIRA " +
                std::to_string(figures.rejNira));
    if (rates.defined) {
        MatchingLines(report, "EER (rejections fused)", figures.fused);
        MatchingLines(report, "EER* (rejections left out)", figures.star);
    }
    if (!figures.fingers.empty()) {
        const ev::FingerFigure &worst = figures.fingers.front();
        const std::string name = ev::FingerName(worst.finger);
        report.Line(
            "worst finger " + name + ": mean genuine score " + ev::FixedNumber(worst.meanScore, 1) +
            ", lowest " + std::to_string(worst.lowestScore) + ", FNMR at " +
            std::to_string(ev::kModulePassScore) + " " + WithInterval(worst.fnmrAtPass) + " (" +
            std::to_string(worst.fnmrAtPass.errors) + " of " + std::to_string(worst.genuine) + ")");
        report.Field("worst_finger", name);
    }
    for (const std::string &warning : figures.warnings)
        report.Line("warning: " + warning);
    report.Line("mean extraction " + ev::FixedNumber(result.MeanExtractionMs(), 2) +
                " ms, mean comparison " + ev::FixedNumber(result.MeanComparisonMs(), 2) + " ms (" +
                (result.options.timing.lineBytesPerSecond > 0
                     ? "module time: exchange less the line's transfer time"
                     : "module time: the command/answer pair") +
                ")");

    report.Field("fingers", static_cast<long long>(folder.fingerCount()));
    report.Field("samples_per_finger", static_cast<long long>(folder.samplesPerFinger));
    report.Field("images", static_cast<long long>(folder.samples.size()));
    report.Field("missing", static_cast<long long>(folder.missing.size()));
    report.Field("failed_to_acquire", static_cast<long long>(result.FailedToAcquire()));
    report.Field("failed_to_enrol", static_cast<long long>(result.FailedToEnrol()));
    RateFields(report, "failure_to_acquire", figures.failureToAcquire);
    RateFields(report, "failure_to_enrol", figures.failureToEnrol);
    report.Field("rej_enroll", static_cast<long long>(figures.rejEnroll));
    report.Field("rej_ngra", static_cast<long long>(figures.rejNgra));
    report.Field("rej_nira", static_cast<long long>(figures.rejNira));
    report.Field("genuine_comparisons", static_cast<long long>(rates.genuine));
    report.Field("impostor_comparisons", static_cast<long long>(rates.impostor));
    if (rates.defined) {
        MatchingFields(report, "", figures.fused);
        MatchingFields(report, "star_", figures.star);
    }
    report.Field("warnings", figures.warnings);
    report.Field("mean_extraction_ms", result.MeanExtractionMs());
    report.Field("mean_comparison_ms", result.MeanComparisonMs());
    report.Field("image_phase_s", result.imagePhaseSeconds);
    report.Field("comparison_phase_s", result.comparisonPhaseSeconds);
}

// What was tested: the link, the information page and the versions.
ev::ReportContext Context(ModuleSession &module, const ParsedArgs &args, int templateLength) {
    ev::ReportContext context;
    context.programVersion = std::string("printbench-cli ") + PS_VERSION;
    context.libraryVersion = std::string("libVantorAPIEx ") + PS_VERSION;
    context.module.push_back({"device", module.name()});
    context.module.push_back({"link", module.serial() ? "serial" : "socket"});
    if (module.serial())
        context.module.push_back({"baud", std::to_string(9600 * module.baudMultiple())});
    Report scratch("info");
    benchcore::ModuleInfo info;
    if (module.ReadInfo(info, scratch)) {
        context.module.push_back({"model", info.model});
        context.module.push_back({"version", info.version});
        context.module.push_back({"sensor", info.sensor});
        context.module.push_back({"capacity", std::to_string(info.capacity)});
        context.module.push_back({"security_level", std::to_string(info.securityLevel)});
        context.module.push_back({"address", benchcore::AddressHex(info)});
        context.module.push_back(
            {"packet_size", std::to_string(benchcore::PacketSizeBytes(info.packetSizeCode))});
    } else {
        context.module.push_back({"information_page", "not readable: " + scratch.error()});
    }
    // The module has no command that gives its firmware back, so no hash can be taken.
    context.module.push_back({"firmware_hash", "not readable over the module's commands"});
    context.module.push_back({"template_length", std::to_string(templateLength)});
    for (const auto &[name, value] : args.values)
        if (name != "--password")
            context.options.push_back({name, value});
    return context;
}

} // namespace

void RunEvaluate(CommandContext &ctx) {
    const std::vector<std::string> &operands = ctx.args.operands;
    if (!operands.empty()) {
        if (operands.front() != "compare") {
            ctx.report.Fail(kExitUsage, "unexpected argument '" + operands.front() +
                                            "' (evaluate takes only: compare REPORT_DIR ...)");
            return;
        }
        RunEvaluateCompare(ctx, {operands.begin() + 1, operands.end()});
        return;
    }
    std::string folderPath, out, impostors = "first";
    long long samples = 0, resamples = ev::kDefaultResamples,
              seed = static_cast<long long>(ev::kDefaultBootstrapSeed);
    if (!ctx.Text("--folder", folderPath, true) ||
        !ctx.Integer("--samples", 1, 10, samples, false) || !ctx.Text("--out", out, false) ||
        !ctx.Text("--impostors", impostors, false) ||
        !ctx.Integer("--resamples", 0, kMaxResamples, resamples, false) ||
        !ctx.Integer("--seed", 0, std::numeric_limits<long long>::max(), seed, false))
        return;
    ev::EvaluationOptions options;
    if (impostors == "all") {
        options.impostors = ev::ImpostorSet::AllSamples;
    } else if (impostors != "first") {
        ctx.report.Fail(kExitUsage, "--impostors needs first or all, not '" + impostors + "'");
        return;
    }
    int templateLength = 0;
    if (!ApplyTemplateLength(ctx.args, ctx.report, templateLength))
        return;
    // The folder and the report folder are checked before the module is opened.
    ev::SampleFolder folder;
    std::string error;
    if (!ev::ScanSampleFolder(folderPath, static_cast<int>(samples), folder, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    const ev::ComparisonPlan most(folder, std::vector<bool>(folder.samples.size(), true),
                                  options.impostors);
    if (most.Count() > ev::kMaxComparisons) {
        ctx.report.Fail(kExitUsage, "the folder needs up to " + std::to_string(most.Count()) +
                                        " comparisons; one run makes at most " +
                                        std::to_string(ev::kMaxComparisons));
        return;
    }
    if (!out.empty() && !ev::CheckReportFolder(out, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    const std::string started = ev::UtcNow();
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    ev::ReportContext context = Context(*module, ctx.args, templateLength);
    context.started = started;
    if (module->serial()) {
        benchcore::ModuleInfo info;
        Report scratch("info");
        options.timing.lineBytesPerSecond = 9600.0 * module->baudMultiple() / kBitsPerByte;
        if (module->ReadInfo(info, scratch))
            options.timing.packetBytes = benchcore::PacketSizeBytes(info.packetSizeCode);
    }
    ProgressLines progress;
    const ev::EvaluationResult result =
        ev::Evaluate(module->handle(), module->address(), folder, progress, options);
    module->Close();
    context.ended = ev::UtcNow();
    ev::FigureOptions figureOptions;
    figureOptions.resamples = static_cast<int>(resamples);
    figureOptions.seed = static_cast<uint64_t>(seed);
    const ev::EvaluationFigures figures = ev::ComputeFigures(folder, result, figureOptions);

    AddFigures(ctx.report, folder, result, figures);
    if (!out.empty()) {
        std::string plotsSkipped;
        if (!WriteEvaluationReport(out, folder, result, figures, context, plotsSkipped, error)) {
            ctx.report.Fail(kExitFile, error);
            return;
        }
        if (!plotsSkipped.empty()) {
            Warn("plots skipped: " + plotsSkipped);
            ctx.report.Field("plots_skipped", plotsSkipped);
        }
        ctx.report.Line("report written to " + out);
        ctx.report.Field("report", out);
    }
    switch (result.end) {
    case ev::EvaluationResult::End::Finished: break;
    case ev::EvaluationResult::End::Stopped:
        ctx.report.Fail(kExitInterrupted, "evaluation stopped");
        break;
    case ev::EvaluationResult::End::Failed:
        FailWithResult(ctx.report, result.failureCode, result.failure + " failed");
        break;
    }
}

} // namespace cli
