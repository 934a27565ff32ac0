#include "station_steps.h"

#include "exit_codes.h"

#include <algorithm>

namespace cli {

namespace {

constexpr size_t kNameColumn = 17; // the longest step name, so that the details line up

std::string List(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

void StationSteps::Pass(std::string step, std::string detail) {
    Add("PASS", std::move(step), std::move(detail));
}

void StationSteps::Fail(std::string step, std::string detail) {
    ++failures_;
    Add("FAIL", std::move(step), std::move(detail));
}

void StationSteps::Skip(std::string step, std::string why) {
    Add("SKIP", std::move(step), std::move(why));
}

void StationSteps::Changed(std::string step, Change state, std::string detail) {
    switch (state) {
    case Change::Done: Add("PASS", std::move(step), std::move(detail), "done"); break;
    case Change::NotDone:
        ++failures_;
        Add("FAIL", std::move(step), std::move(detail), "not done");
        break;
    case Change::Unknown:
        ++unknown_;
        Add("UNKNOWN", std::move(step), std::move(detail), "unknown");
        break;
    }
}

void StationSteps::Retried(const std::string &step, std::string what) {
    for (Step &s : steps_)
        if (s.name == step)
            s.retry = std::move(what);
}

bool StationSteps::Ran(const std::string &step) const {
    return std::any_of(steps_.begin(), steps_.end(), [&](const Step &s) { return s.name == step; });
}

void StationSteps::Figure(std::string name, double value) {
    pendingFigures_.push_back({std::move(name), value});
}

void StationSteps::Add(const char *result, std::string step, std::string detail,
                       std::string state) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - lastEnd_).count();
    lastEnd_ = now;
    steps_.push_back({result, std::move(step), std::move(detail), std::move(state), {}, ms,
                      std::move(pendingFigures_)});
    pendingFigures_.clear();
}

void StationSteps::Record(results::RunRecord &record) const {
    record.steps.clear();
    for (const Step &step : steps_) {
        // The record's state is the result; a change says in its detail where it stands.
        std::string detail = step.state.empty() ? step.detail : step.state + ": " + step.detail;
        if (!step.retry.empty())
            detail += " (retried once after " + step.retry + ")";
        record.steps.push_back({step.name, step.result, detail, step.durationMs, step.figures});
    }
}

void StationSteps::Publish(Report &report, const std::string &notRun) const {
    // Steps run in the plan's order, so the ones that never ran come after the last that did.
    std::vector<Step> ordered = steps_;
    for (const std::string &name : plan_)
        if (!Ran(name))
            ordered.push_back(
                {"SKIP", name, stopped_ ? "not run: the test was stopped" : notRun, {}, {}, 0, {}});

    Report::TextObjects list;
    std::vector<std::string> failed, unknown;
    for (const Step &step : ordered) {
        std::string detail = step.detail;
        if (!step.retry.empty())
            detail += " (retried once after " + step.retry + ")";
        std::string name = step.name;
        name.resize(std::max(name.size(), kNameColumn), ' ');
        report.Line(step.result + "  " + name + " " + detail);
        std::vector<std::pair<std::string, std::string>> fields = {
            {"step", step.name}, {"result", step.result}, {"detail", step.detail}};
        if (!step.state.empty())
            fields.emplace_back("state", step.state);
        if (!step.retry.empty())
            fields.emplace_back("retry", step.retry);
        list.push_back(std::move(fields));
        if (step.result == "FAIL")
            failed.push_back(step.name);
        if (step.result == "UNKNOWN")
            unknown.push_back(step.name);
    }
    const std::string total = std::to_string(ordered.size());
    const char *verdict = stopped_           ? "STOPPED"
                          : !unknown.empty() ? "UNKNOWN"
                          : !failed.empty()  ? "FAIL"
                                             : "PASS";
    report.Field("verdict", std::string(verdict));
    report.Field("steps", list);
    if (!unknown.empty())
        report.Field("unknown", unknown);
    const std::string unsure = unknown.empty()
                                   ? ""
                                   : "; not known whether the module took it: " + List(unknown) +
                                         " (see the step; run the same command again)";
    if (stopped_) {
        report.Line("STOPPED  before the end" + unsure);
        report.Fail(kExitInterrupted, "stopped" + unsure);
    } else if (!unknown.empty()) {
        report.Line("UNKNOWN  " + std::to_string(unknown.size()) + " of " + total + " steps: " +
                    List(unknown) + (failed.empty() ? "" : "; failed: " + List(failed)));
        report.Fail(kExitStateUnknown, "station test left the module's state unknown: " +
                                           List(unknown) + "; run the same command again");
    } else if (!failed.empty()) {
        report.Line("FAIL  " + std::to_string(failed.size()) + " of " + total +
                    " steps: " + List(failed));
        report.Fail(kExitTestFailed, "station test failed: " + List(failed));
    } else {
        report.Line("PASS  all " + total + " steps");
    }
}

} // namespace cli
