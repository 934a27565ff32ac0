#include "station_steps.h"

#include "exit_codes.h"

namespace cli {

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

void StationSteps::Figure(std::string name, double value) {
    pendingFigures_.push_back({std::move(name), value});
}

void StationSteps::Add(const char *result, std::string step, std::string detail) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - lastEnd_).count();
    lastEnd_ = now;
    steps_.push_back({result, std::move(step), std::move(detail), ms, std::move(pendingFigures_)});
    pendingFigures_.clear();
}

void StationSteps::Record(results::RunRecord &record) const {
    record.steps.clear();
    for (const Step &step : steps_)
        record.steps.push_back(
            {step.name, step.result, step.detail, step.durationMs, step.figures});
}

void StationSteps::Publish(Report &report) const {
    Report::TextObjects list;
    std::string failed;
    for (const Step &step : steps_) {
        std::string name = step.name;
        name.resize(std::max<size_t>(name.size(), 17), ' ');
        report.Line(step.result + "  " + name + " " + step.detail);
        list.push_back({{"step", step.name}, {"result", step.result}, {"detail", step.detail}});
        if (step.result == "FAIL")
            failed += (failed.empty() ? "" : ", ") + step.name;
    }
    report.Field("verdict", std::string(Passed() ? "PASS" : "FAIL"));
    report.Field("steps", list);
    if (Passed()) {
        report.Line("PASS  all " + std::to_string(steps_.size()) + " steps");
        return;
    }
    report.Line("FAIL  " + std::to_string(failures_) + " of " + std::to_string(steps_.size()) +
                " steps: " + failed);
    report.Fail(kExitTestFailed, "station test failed: " + failed);
}

} // namespace cli
