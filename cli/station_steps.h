// The record of a station test: one line per step (PASS, FAIL or SKIP with a detail), and the
// verdict. Steps are added in the order they run; a step that cannot run is a SKIP.
#pragma once

#include "report.h"

#include <string>
#include <vector>

namespace cli {

class StationSteps {
  public:
    void Pass(std::string step, std::string detail);
    void Fail(std::string step, std::string detail);
    void Skip(std::string step, std::string why);

    bool Passed() const { return failures_ == 0; }
    int Failures() const { return failures_; }

    // The lines, the step list for --json and the verdict, into the report; a failed test
    // fails the report with the station test's exit status.
    void Publish(Report &report) const;

  private:
    struct Step {
        std::string result, name, detail;
    };
    void Add(const char *result, std::string step, std::string detail);

    std::vector<Step> steps_;
    int failures_ = 0;
};

} // namespace cli
