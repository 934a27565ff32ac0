/*
 * Turns a list of runs into the figures of a LineReport: one pass counts into maps, and the lists
 * are made from those maps afterwards. The maps hand out their keys in order, which fixes the
 * order of the yield rows and of equal rows in the two sorts. The runs must come in time order,
 * because a module's first and last verdicts are those of its first and last run in the list.
 */
#include "line_report.h"

#include <algorithm>
#include <map>

namespace results {

namespace {

bool HasVerdict(const RunRecord &run) {
    return run.verdict == kVerdictPass || run.verdict == kVerdictFail;
}

void Count(std::map<std::string, YieldRow> &rows, const std::string &key, bool passed) {
    YieldRow &row = rows[key];
    row.key = key;
    ++row.runs;
    row.passed += passed ? 1 : 0;
}

std::vector<YieldRow> Rows(const std::map<std::string, YieldRow> &rows) {
    std::vector<YieldRow> out;
    for (const auto &[key, row] : rows)
        out.push_back(row);
    return out;
}

} // namespace

LineReport BuildLineReport(const std::vector<RunRecord> &runs) {
    LineReport report;
    std::map<std::string, YieldRow> days, stations, products;
    std::map<std::string, RetestRow> modules;
    std::map<std::string, int> failedSteps;
    int failedStepTotal = 0;
    for (const RunRecord &run : runs) {
        ++report.runs;
        // Stamps are compared as text, and stopped runs widen the span too, since they are skipped
        // only further down.
        if (report.firstAt.empty() || run.startedAt < report.firstAt)
            report.firstAt = run.startedAt;
        report.lastAt = std::max(report.lastAt, run.startedAt);
        if (!HasVerdict(run)) {
            ++report.stopped;
            continue;
        }
        const bool passed = run.verdict == kVerdictPass;
        ++(passed ? report.passed : report.failed);
        Count(days, run.Day(), passed);
        Count(stations, run.station, passed);
        Count(products, run.ProductOrPlan(), passed);
        if (run.moduleId.empty()) {
            ++report.modules;
            report.passedFirstTime += passed ? 1 : 0;
        } else {
            RetestRow &module = modules[run.moduleId];
            // The count is 0 only at the module's first run, so the first verdict and time are set
            // once.
            if (module.runs++ == 0) {
                module.moduleId = run.moduleId;
                module.firstVerdict = run.verdict;
                module.firstAt = run.startedAt;
            }
            module.lastVerdict = run.verdict;
            module.lastAt = run.startedAt;
        }
        if (passed)
            continue;
        // A failed run can add several steps or none, so the shares below rest on failedStepTotal
        // and not on report.failed.
        for (const StepRecord &step : run.steps)
            if (step.state == kVerdictFail) {
                ++failedSteps[step.name];
                ++failedStepTotal;
            }
    }
    for (const auto &[id, module] : modules) {
        ++report.modules;
        report.passedFirstTime += module.firstVerdict == kVerdictPass ? 1 : 0;
        if (module.runs > 1)
            report.retests.push_back(module);
    }
    std::stable_sort(report.retests.begin(), report.retests.end(),
                     [](const RetestRow &a, const RetestRow &b) { return a.runs > b.runs; });
    report.byDay = Rows(days);
    report.byStation = Rows(stations);
    report.byProduct = Rows(products);
    // Steps failing 6, 3 and 1 times get 60, 30 and 10 percent, and after the sort 60, 90 and 100
    // cumulative. With no failed step the loop does not run, so nothing is divided by 0.
    for (const auto &[step, failures] : failedSteps)
        report.pareto.push_back({step, failures, 100.0 * failures / failedStepTotal, 0});
    std::stable_sort(
        report.pareto.begin(), report.pareto.end(),
        [](const ParetoRow &a, const ParetoRow &b) { return a.failures > b.failures; });
    double cumulative = 0;
    for (ParetoRow &row : report.pareto) {
        cumulative += row.percent;
        row.cumulativePercent = cumulative;
    }
    return report;
}

} // namespace results
