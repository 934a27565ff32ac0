// The record of a station test: one line per step and the verdict. Steps are added in the order
// they run. A step that changes the module ends in one of three states: done (PASS), not done
// (FAIL) or unknown (UNKNOWN: the module may or may not have taken the change; the detail says
// what to do). A planned step that never ran is listed as SKIP with the reason.
#pragma once

#include "report.h"
#include "run_record.h"

#include <chrono>
#include <string>
#include <vector>

namespace cli {

enum class Change { Done, NotDone, Unknown };

// For people: a step's name ("password" / "密码") and a result or verdict ("PASS" / "通过") in
// the locale's language; the JSON keeps the English words.
std::string StepTitle(const std::string &step);
std::string ResultWord(const std::string &result);

class StationSteps {
  public:
    // The steps the test means to run, in order (steps added that are not in it come after).
    void Plan(std::vector<std::string> names) { plan_ = std::move(names); }

    void Pass(std::string step, std::string detail);
    void Fail(std::string step, std::string detail);
    void Skip(std::string step, std::string why);
    // The outcome of a step that changes the module.
    void Changed(std::string step, Change state, std::string detail);
    // The step (already added) failed once on its link and was run again: what went wrong.
    void Retried(const std::string &step, std::string what);
    // A measured value of the step added next (its record keeps it).
    void Figure(std::string name, double value);

    // A stop was asked for: no further step runs.
    void Stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    bool Passed() const { return failures_ == 0 && unknown_ == 0; }
    bool Ran(const std::string &step) const;

    // The lines, the step list for --json and the verdict into the report; planned steps that
    // did not run are listed as SKIP with notRun as the reason (or "stopped"). A failed test
    // fails the report with the station test's exit status; a stop with that of a stop.
    void Publish(Report &report, const std::string &notRun) const;

    // The steps with their durations (from the end of the step before, or from the start),
    // figures, and for a change whether it is done, for the run's record.
    void Record(results::RunRecord &record) const;

  private:
    struct Step {
        std::string result, name, detail, state, retry;
        double durationMs = 0;
        std::vector<results::Figure> figures;
    };
    void Add(const char *result, std::string step, std::string detail, std::string state = {});

    std::vector<std::string> plan_;
    std::vector<Step> steps_;
    std::vector<results::Figure> pendingFigures_;
    std::chrono::steady_clock::time_point lastEnd_ = std::chrono::steady_clock::now();
    int failures_ = 0, unknown_ = 0;
    bool stopped_ = false;
};

} // namespace cli
