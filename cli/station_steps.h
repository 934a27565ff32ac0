// The record of a station test: one line per step (PASS, FAIL or SKIP with a detail), and the
// verdict. Steps are added in the order they run; a step that cannot run is a SKIP.
#pragma once

#include "report.h"
#include "run_record.h"

#include <chrono>

#include <string>
#include <vector>

namespace cli {

class StationSteps {
  public:
    void Pass(std::string step, std::string detail);
    void Fail(std::string step, std::string detail);
    void Skip(std::string step, std::string why);
    // A measured value of the step added next (its record keeps it).
    void Figure(std::string name, double value);

    bool Passed() const { return failures_ == 0; }
    int Failures() const { return failures_; }

    // The lines, the step list for --json and the verdict, into the report; a failed test
    // fails the report with the station test's exit status.
    void Publish(Report &report) const;

    // The steps with their durations (from the end of the step before, or from the start) and
    // figures, for the run's record.
    void Record(results::RunRecord &record) const;

  private:
    struct Step {
        std::string result, name, detail;
        double durationMs = 0;
        std::vector<results::Figure> figures;
    };
    void Add(const char *result, std::string step, std::string detail);

    std::vector<Step> steps_;
    std::vector<results::Figure> pendingFigures_;
    std::chrono::steady_clock::time_point lastEnd_ = std::chrono::steady_clock::now();
    int failures_ = 0;
};

} // namespace cli
