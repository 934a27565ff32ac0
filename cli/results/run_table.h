// Runs in and out of the schema's tables, the same statements for SQLite and PostgreSQL.
#pragma once

#include "run_filter.h"
#include "run_record.h"
#include "sql_connection.h"

#include <vector>

namespace results {

// Inserts the run with its steps and figures, inside the caller's transaction. A run whose id
// is already there is left as it is (inserted false): a record sent again is not doubled.
bool InsertRun(SqlConnection &db, const RunRecord &run, bool &inserted, std::string &error);

// How much of each run a reader needs.
enum class RunDetail {
    Whole,      // every field, every step with its detail line and figures
    FailedSteps // what the line report counts: no plan text, message or figures, and of the
                // steps only the failed ones' names (a year of a line fits in memory)
};

// The runs the filter takes, oldest first (ties by id), with their steps and figures.
bool QueryRuns(SqlConnection &db, const RunFilter &filter, std::vector<RunRecord> &runs,
               std::string &error, RunDetail detail = RunDetail::Whole);

} // namespace results
