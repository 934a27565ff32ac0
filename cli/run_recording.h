// The record of one run of a station command (test, evaluate, burn): begun when the command
// has checked its options, filled by the command with what it knows (steps, module, firmware),
// and written to the results store when the command ends, with the verdict its report carries.
#pragma once

#include "arguments.h"
#include "connection_string.h"
#include "run_record.h"

#include <chrono>

namespace cli {

class Report;

class RunRecording {
  public:
    // Starts the clock and takes the run's station, operator and target from the options;
    // false (the report failed with a usage error) for a bad one, before any module work.
    bool Begin(const ParsedArgs &args, Report &report);
    bool begun() const { return begun_; }
    results::RunRecord &record() { return record_; }

    // Writes the record (when begun): the verdict from the report, then the store. A record
    // that cannot be kept fails a command that had succeeded; a server that is away is a
    // warning, the run waits in the station's queue.
    void Finish(Report &report);

  private:
    bool begun_ = false;
    std::chrono::steady_clock::time_point start_;
    results::RunRecord record_;
    results::ResultsTarget target_; // --results, else $PRINTBENCH_RESULTS
};

// Commands whose runs are recorded: test, evaluate, burn.
bool RecordsRuns(const CommandDefinition &command);

} // namespace cli
