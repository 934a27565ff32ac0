// One run of a station command (test, evaluate, burn) as the results store keeps it: who ran
// what on which module where and when, every step with its duration, state and figures, and
// the verdict. Plain data; the stores and the reports read and write it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace results {

// A measured value of a step ("image_mean", 131.2).
struct Figure {
    std::string name;
    double value = 0;
};

struct StepRecord {
    std::string name;   // "capture"
    std::string state;  // PASS, FAIL, SKIP (the station test's own states, written as given)
    std::string detail; // the line the operator saw
    double durationMs = 0;
    std::vector<Figure> figures;
};

// Verdicts of a run.
inline constexpr const char *kVerdictPass = "PASS";
inline constexpr const char *kVerdictFail = "FAIL";
inline constexpr const char *kVerdictStopped = "STOPPED";
// A station test that left a change to the module unknown: run again, like a stopped one.
inline constexpr const char *kVerdictUnknown = "UNKNOWN";

struct RunRecord {
    std::string runId;    // a random UUID: the key that makes a resend harmless
    std::string command;  // test, evaluate, burn
    std::string moduleId; // empty when the run had none
    std::string station;  // --station, else the host name
    std::string operatorName;
    std::string startedAt, endedAt; // UTC, ISO 8601 with milliseconds ("2027-01-03T07:40:52.123Z")
    std::string verdict;            // kVerdict*
    int exitStatus = 0;
    std::string message; // the error line of a failed run
    std::string cliVersion, libraryVersion, firmwareVersion;
    std::string product; // what the plan tests; the plan name when it names none
    std::string planName, planHash, planText;
    std::vector<StepRecord> steps;

    // The product the reports group by.
    const std::string &ProductOrPlan() const { return product.empty() ? planName : product; }
    // The day of the start, "YYYY-MM-DD" (UTC).
    std::string Day() const { return startedAt.substr(0, 10); }
};

} // namespace results
