// evaluate: the module's own extraction and matching over a collected sample folder. Progress
// goes to standard error; the figures to standard output (or --json); with --out a report folder
// gets scores.csv, summary.json, the plots and report.html.
#include "commands.h"

#include "evaluation_report.h"
#include "exit_codes.h"
#include "progress.h"

#include "evaluation/evaluation_run.h"
#include "evaluation/report_files.h"
#include "evaluation/sample_folder.h"

#include "stop_request.h"

#include <chrono>
#include <cstdio>

namespace cli {

namespace ev = benchcore::evaluation;

namespace {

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
        char text[128];
        std::snprintf(text, sizeof text, "%s %d/%d, about %.0f s left",
                      p.phase == ev::Phase::Images ? "images" : "comparisons", p.done, p.total,
                      p.secondsLeft);
        if (terminal_) {
            // "\r" goes back to the line's start and "\033[K" clears what a longer line left.
            std::fprintf(stderr, "\r%s\033[K%s", text, end ? "\n" : "");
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
    char text[32];
    std::snprintf(text, sizeof text, "%.3f %%", 100.0 * fraction);
    return text;
}

// The JSON summary gives rates in percent (two decimals); summary.json keeps the fractions whole.
void AddFigures(Report &report, const ev::SampleFolder &folder,
                const ev::EvaluationResult &result) {
    const ev::ErrorRates rates = result.Rates();
    const auto genuine = static_cast<long long>(result.Scores(ev::PairKind::Genuine).size());
    const auto impostor = static_cast<long long>(result.Scores(ev::PairKind::Impostor).size());
    report.Line(std::to_string(folder.fingerCount()) + " fingers x " +
                std::to_string(folder.samplesPerFinger) +
                " samples: " + std::to_string(folder.samples.size()) + " images, " +
                std::to_string(folder.missing.size()) + " missing, " +
                std::to_string(result.FailedToEnrol()) + " failed to enrol (" +
                Percent(result.FailureToEnrolRate()) + ")");
    report.Line(std::to_string(genuine) + " genuine and " + std::to_string(impostor) +
                " impostor comparisons");
    if (rates.defined)
        report.Line("EER " + Percent(rates.eer) + " at threshold " +
                    std::to_string(rates.eerThreshold) + ", FMR100 " + Percent(rates.fmr100) +
                    ", FMR1000 " + Percent(rates.fmr1000) + ", ZeroFMR " + Percent(rates.zeroFmr));
    else
        report.Line("no error rates: they need genuine and impostor comparisons");
    char times[128];
    std::snprintf(times, sizeof times, "mean extraction %.2f ms, mean comparison %.2f ms",
                  result.MeanExtractionMs(), result.MeanComparisonMs());
    report.Line(times);

    report.Field("fingers", static_cast<long long>(folder.fingerCount()));
    report.Field("samples_per_finger", static_cast<long long>(folder.samplesPerFinger));
    report.Field("images", static_cast<long long>(folder.samples.size()));
    report.Field("missing", static_cast<long long>(folder.missing.size()));
    report.Field("failed_to_enrol", static_cast<long long>(result.FailedToEnrol()));
    report.Field("failure_to_enrol_percent", 100 * result.FailureToEnrolRate());
    report.Field("genuine_comparisons", genuine);
    report.Field("impostor_comparisons", impostor);
    if (rates.defined) {
        report.Field("eer_percent", 100 * rates.eer);
        report.Field("eer_threshold", static_cast<long long>(rates.eerThreshold));
        report.Field("fmr100_percent", 100 * rates.fmr100);
        report.Field("fmr1000_percent", 100 * rates.fmr1000);
        report.Field("zero_fmr_percent", 100 * rates.zeroFmr);
    }
    report.Field("mean_extraction_ms", result.MeanExtractionMs());
    report.Field("mean_comparison_ms", result.MeanComparisonMs());
    report.Field("image_phase_s", result.imagePhaseSeconds);
    report.Field("comparison_phase_s", result.comparisonPhaseSeconds);
}

} // namespace

void RunEvaluate(CommandContext &ctx) {
    std::string folderPath, out;
    long long samples = 0;
    if (!ctx.Text("--folder", folderPath, true) ||
        !ctx.Integer("--samples", 1, 10, samples, false) || !ctx.Text("--out", out, false))
        return;
    // The folder and the report folder are checked before the module is opened.
    ev::SampleFolder folder;
    std::string error;
    if (!ev::ScanSampleFolder(folderPath, static_cast<int>(samples), folder, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    if (!out.empty() && !ev::MakeReportFolder(out, error)) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    ModuleSession *module = ctx.OpenModule();
    if (module == nullptr)
        return;
    ProgressLines progress;
    const ev::EvaluationResult result =
        ev::Evaluate(module->handle(), module->address(), folder, progress);
    module->Close();

    AddFigures(ctx.report, folder, result);
    if (!out.empty()) {
        if (!WriteEvaluationReport(out, folder, result, error)) {
            ctx.report.Fail(kExitFile, error);
            return;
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
