// The figures of a line over a set of runs: yield per day, station and product, first-pass
// yield per module, the modules tested again, and which steps fail most (a Pareto list).
// A stopped run says nothing about the module: it is counted apart and left out of the yields.
#pragma once

#include "run_record.h"

#include <string>
#include <vector>

namespace results {

struct YieldRow {
    std::string key; // the day, station or product
    int runs = 0;    // with a verdict (PASS or FAIL)
    int passed = 0;
    double Percent() const { return runs ? 100.0 * passed / runs : 0; }
};

struct RetestRow {
    std::string moduleId;
    int runs = 0;
    std::string firstVerdict, lastVerdict;
    std::string firstAt, lastAt;
};

struct ParetoRow {
    std::string step;
    int failures = 0;
    double percent = 0;           // of all failed steps
    double cumulativePercent = 0; // this row and the ones above it
};

struct LineReport {
    int runs = 0, passed = 0, failed = 0, stopped = 0;
    // Modules: each module id once; a run without an id counts as a module of its own.
    int modules = 0, passedFirstTime = 0;
    std::string firstAt, lastAt;
    std::vector<YieldRow> byDay, byStation, byProduct; // in key order
    std::vector<RetestRow> retests;                    // most runs first
    std::vector<ParetoRow> pareto;                     // most failures first
    double YieldPercent() const { return passed + failed ? 100.0 * passed / (passed + failed) : 0; }
    double FirstPassPercent() const { return modules ? 100.0 * passedFirstTime / modules : 0; }
};

// runs in time order (as QueryRuns gives them).
LineReport BuildLineReport(const std::vector<RunRecord> &runs);

} // namespace results
