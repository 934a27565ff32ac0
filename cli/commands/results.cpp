// results list | export | report | sync: the recorded runs of a station's file or a line's
// server, chosen by the same filters; sync sends the station's queue to the server.
#include "commands.h"

#include "exit_codes.h"
#include "standard_streams.h"

#include "connection_string.h"
#include "line_report.h"
#include "report_formats.h"
#include "results_store.h"
#include "run_export.h"

#include <sys/stat.h>

#include <cstdlib>

namespace cli {

namespace {

constexpr const char *kTargetVariable = "PRINTBENCH_RESULTS";

bool ReadTarget(CommandContext &ctx, results::ResultsTarget &target) {
    std::string value, error;
    if (const std::string *option = ctx.args.Value("--results"))
        value = *option;
    else if (const char *variable = std::getenv(kTargetVariable))
        value = variable;
    if (!results::ChooseTarget(value, target, error)) {
        ctx.report.Fail(kExitUsage, error);
        return false;
    }
    if (target.off) {
        ctx.report.Fail(kExitUsage, "'none' records nothing; give the results file or server");
        return false;
    }
    return true;
}

bool OneOf(CommandContext &ctx, const char *option, std::initializer_list<const char *> allowed,
           std::string &value) {
    const std::string *given = ctx.args.Value(option);
    if (given == nullptr)
        return true;
    std::string names;
    for (const char *word : allowed) {
        if (*given == word) {
            value = *given;
            return true;
        }
        names += (names.empty() ? "" : ", ") + std::string(word);
    }
    ctx.report.Fail(kExitUsage, std::string(option) + " takes " + names);
    return false;
}

// The filter of the options; commandDefault is the --command taken without the option.
bool ReadFilter(CommandContext &ctx, results::RunFilter &filter, const char *commandDefault) {
    const std::pair<const char *, std::optional<std::string> *> texts[] = {
        {"--module-id", &filter.moduleId},
        {"--station", &filter.station},
        {"--product", &filter.product},
        {"--plan", &filter.plan},
    };
    for (const auto &[option, field] : texts)
        if (const std::string *value = ctx.args.Value(option))
            *field = *value;
    std::string verdict, command = commandDefault ? commandDefault : "";
    if (!OneOf(ctx, "--verdict", {"PASS", "FAIL", "STOPPED", "UNKNOWN"}, verdict) ||
        !OneOf(ctx, "--command", {"test", "evaluate", "burn"}, command))
        return false;
    if (!verdict.empty())
        filter.verdict = verdict;
    if (!command.empty())
        filter.command = command;
    std::string error;
    if (!results::SetDateRange(ctx.args.Value("--from"), ctx.args.Value("--to"), filter, error)) {
        ctx.report.Fail(kExitUsage, error);
        return false;
    }
    return true;
}

// Reading never creates a station file: a mistyped path is an error, not an empty store.
bool Read(CommandContext &ctx, const results::ResultsTarget &target,
          const results::RunFilter &filter, std::vector<results::RunRecord> &runs,
          results::RunDetail detail = results::RunDetail::Whole) {
    struct stat st {};
    if (!target.Server() && stat(target.localPath.c_str(), &st) != 0) {
        ctx.report.Fail(kExitFile, "no results file '" + target.localPath + "' (no run recorded)");
        return false;
    }
    std::string error;
    if (!results::ReadRuns(target, filter, runs, error, detail)) {
        ctx.report.Fail(kExitFile, error);
        return false;
    }
    return true;
}

bool Output(CommandContext &ctx, const std::string &text) {
    std::string out = "-", error;
    if (!ctx.Text("--out", out, false) || !ctx.OutputAllowed(out))
        return false;
    if (!WriteOutput(out, std::vector<uint8_t>(text.begin(), text.end()), error)) {
        ctx.report.Fail(kExitFile, error);
        return false;
    }
    if (out != "-")
        ctx.report.Line("written to " + out);
    return true;
}

std::string Title(const results::RunFilter &filter, const results::LineReport &report) {
    std::string title = "Line yield";
    if (filter.station)
        title += ", station " + *filter.station;
    if (filter.product)
        title += ", " + *filter.product;
    if (!report.firstAt.empty())
        title += ", " + report.firstAt.substr(0, 10) + " to " + report.lastAt.substr(0, 10);
    return title;
}

} // namespace

void RunResultsList(CommandContext &ctx) {
    results::ResultsTarget target;
    results::RunFilter filter;
    std::vector<results::RunRecord> runs;
    if (!ReadTarget(ctx, target) || !ReadFilter(ctx, filter, nullptr) ||
        !Read(ctx, target, filter, runs, results::RunDetail::FailedSteps))
        return;
    std::string text = results::RunsText(runs);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty())
        ctx.report.Line(text);
    ctx.report.Line(std::to_string(runs.size()) + " runs");
    ctx.report.Field("runs", static_cast<long long>(runs.size()));
    std::vector<std::string> ids;
    for (const results::RunRecord &run : runs)
        ids.push_back(run.runId);
    ctx.report.Field("run_ids", ids);
}

void RunResultsExport(CommandContext &ctx) {
    results::ResultsTarget target;
    results::RunFilter filter;
    std::string format = "csv";
    std::vector<results::RunRecord> runs;
    if (!ReadTarget(ctx, target) || !ReadFilter(ctx, filter, nullptr) ||
        !OneOf(ctx, "--format", {"csv", "json"}, format) || !Read(ctx, target, filter, runs))
        return;
    if (Output(ctx, format == "csv" ? results::RunsCsv(runs) : results::RunsJson(runs)))
        ctx.report.Field("runs", static_cast<long long>(runs.size()));
}

void RunResultsReport(CommandContext &ctx) {
    results::ResultsTarget target;
    results::RunFilter filter;
    std::string format = "text";
    std::vector<results::RunRecord> runs;
    if (!ReadTarget(ctx, target) || !ReadFilter(ctx, filter, "test") ||
        !OneOf(ctx, "--format", {"text", "json", "html"}, format) ||
        !Read(ctx, target, filter, runs, results::RunDetail::FailedSteps))
        return;
    const results::LineReport report = results::BuildLineReport(runs);
    const std::string text = format == "text" ? results::ReportText(report)
                             : format == "json"
                                 ? results::ReportJson(report)
                                 : results::ReportHtml(report, Title(filter, report));
    if (Output(ctx, text))
        ctx.report.Field("runs", static_cast<long long>(report.runs));
}

void RunResultsSync(CommandContext &ctx) {
    results::ResultsTarget target;
    if (!ReadTarget(ctx, target))
        return;
    if (!target.Server()) {
        ctx.report.Fail(kExitUsage, "sync needs a results server: --results postgresql://... or "
                                    "PRINTBENCH_RESULTS");
        return;
    }
    std::string error;
    std::unique_ptr<results::SqlConnection> local = results::OpenLocal(target.localPath, error);
    if (!local) {
        ctx.report.Fail(kExitFile, error);
        return;
    }
    const results::SyncOutcome outcome = results::SendQueue(*local, target.serverUri);
    ctx.report.Field("sent", static_cast<long long>(outcome.sent));
    ctx.report.Field("waiting", static_cast<long long>(outcome.waiting));
    ctx.report.Line("sent " + std::to_string(outcome.sent) + " runs to " +
                    results::MaskPassword(target.serverUri) + ", " +
                    std::to_string(outcome.waiting) + " waiting");
    if (!outcome.error.empty())
        ctx.report.Fail(kExitFile, outcome.error);
}

} // namespace cli
