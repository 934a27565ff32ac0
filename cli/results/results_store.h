// Writing a run where the target says, and reading runs back. A station's file always gets
// the whole record first (one transaction: a run is in whole or not at all); with a server,
// the record is also marked in the file's queue and sent, and leaves the queue only once the
// server has it. A run the server already has (sent before the queue mark was cleared) is not
// written twice: the run id is the key.
#pragma once

#include "connection_string.h"
#include "run_filter.h"
#include "run_record.h"
#include "run_table.h"
#include "sql_connection.h"

#include <memory>
#include <string>
#include <vector>

namespace results {

struct WriteOutcome {
    bool recorded = false;   // in the station's file
    bool sent = false;       // on the server (or no server)
    int waiting = 0;         // runs still in the queue afterwards
    std::string serverError; // why the queue could not be sent
};

struct SyncOutcome {
    int sent = 0;    // runs the server took from the queue
    int waiting = 0; // runs still in the queue
    std::string error;
};

// Opens the station's file and brings its schema up to date.
std::unique_ptr<SqlConnection> OpenLocal(const std::string &path, std::string &error);
// Connects to the server and brings its schema up to date.
std::unique_ptr<SqlConnection> OpenServer(const std::string &uri, std::string &error);

// Records a run. False (with error) only when the station's file could not take it; a server
// that cannot be reached leaves the run queued and is reported in the outcome.
bool WriteRun(const ResultsTarget &target, const RunRecord &run, WriteOutcome &outcome,
              std::string &error);

// Sends what waits in the station file's queue to the server, oldest first.
SyncOutcome SendQueue(SqlConnection &local, const std::string &serverUri);

// The number of runs waiting in the queue of a station's file.
bool CountQueued(SqlConnection &local, int &count, std::string &error);

// The runs of the target's store: the server's when there is one, else the station file's.
bool ReadRuns(const ResultsTarget &target, const RunFilter &filter, std::vector<RunRecord> &runs,
              std::string &error, RunDetail detail = RunDetail::Whole);

} // namespace results
