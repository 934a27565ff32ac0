/*
 * Records runs in the station's SQLite file first and passes them on to a results server through a
 * queue kept in that file. WriteRun stores the run and its queue entry together, then calls
 * SendQueue, which copies the waiting runs to the server and removes each entry once the server
 * has committed the run. A server that cannot be reached therefore costs no run: its entry stays
 * for a later send. ReadRuns takes the server when the target has one, else the local file.
 */
#include "results_store.h"

#include "postgres_connection.h"
#include "run_table.h"
#include "schema.h"
#include "sqlite_connection.h"
#include "time_stamps.h"

#include <functional>

namespace results {

namespace {

// The queue lives only in a station's file; the server never has one.
constexpr const char *kQueueTable = "CREATE TABLE IF NOT EXISTS upload_queue ("
                                    " run_id TEXT PRIMARY KEY REFERENCES runs (run_id),"
                                    " queued_at TEXT NOT NULL)";

// Runs body in a write transaction; rolls back when it fails.
bool InTransaction(SqlConnection &db, std::string &error, const std::function<bool()> &body) {
    // The body must set error itself when it fails; Rollback is not given error, so the body's
    // reason is what the caller sees.
    if (!db.BeginWrite(error))
        return false;
    if (!body()) {
        db.Rollback();
        return false;
    }
    return db.Commit(error);
}

// Gives the oldest run first, with the run id deciding between equal start times, so that the
// order is the same at each call.
bool QueuedIds(SqlConnection &local, std::vector<std::string> &ids, std::string &error) {
    ids.clear();
    return local.Run(
        "SELECT q.run_id FROM upload_queue q JOIN runs r ON r.run_id = q.run_id"
        " ORDER BY r.started_at, q.run_id",
        {}, [&](const SqlRow &row) { ids.push_back(row.empty() ? "" : row[0].value_or("")); },
        nullptr, error);
}

} // namespace

// The migration has to come before the queue table, which refers to runs. A failure in either step
// drops the connection and returns nullptr with the reason in error.
std::unique_ptr<SqlConnection> OpenLocal(const std::string &path, std::string &error) {
    std::unique_ptr<SqlConnection> db = SqliteConnection::Open(path, error);
    if (!db || !MigrateSchema(*db, error) || !db->Run(kQueueTable, {}, error))
        return nullptr;
    return db;
}

std::unique_ptr<SqlConnection> OpenServer(const std::string &uri, std::string &error) {
    std::unique_ptr<SqlConnection> db = PostgresConnection::Open(uri, error);
    if (!db || !MigrateSchema(*db, error))
        return nullptr;
    return db;
}

bool CountQueued(SqlConnection &local, int &count, std::string &error) {
    std::vector<std::string> ids;
    if (!QueuedIds(local, ids, error))
        return false;
    count = static_cast<int>(ids.size());
    return true;
}

// Each run gets its own transaction on the server, and the first failure ends the send. With five
// runs queued and the third refused, sent is 2, waiting is 3 and error says why; the two sent runs
// have already left the queue.
SyncOutcome SendQueue(SqlConnection &local, const std::string &serverUri) {
    SyncOutcome outcome;
    std::vector<std::string> ids;
    if (!QueuedIds(local, ids, outcome.error))
        return outcome;
    outcome.waiting = static_cast<int>(ids.size());
    // An empty queue returns before the server is contacted, so it costs no connection attempt.
    if (ids.empty())
        return outcome;
    std::unique_ptr<SqlConnection> server = OpenServer(serverUri, outcome.error);
    if (!server)
        return outcome;
    for (const std::string &id : ids) {
        RunFilter one;
        one.runId = id;
        std::vector<RunRecord> runs;
        if (!QueryRuns(local, one, runs, outcome.error))
            return outcome;
        if (runs.size() != 1) {
            outcome.error = "queued run " + id + " is missing from the station's file";
            return outcome;
        }
        // The flag is not looked at afterwards: a run the server already holds also counts as sent
        // and leaves the queue.
        bool inserted = false;
        if (!InTransaction(*server, outcome.error,
                           [&] { return InsertRun(*server, runs[0], inserted, outcome.error); }))
            return outcome;
        // The server has the run now; if the station stops before this line, the next send
        // finds it there and skips it.
        if (!local.Run("DELETE FROM upload_queue WHERE run_id = $1", {id}, outcome.error))
            return outcome;
        ++outcome.sent;
        --outcome.waiting;
    }
    return outcome;
}

// True means that the run is in the station's file, even when the server failed; that reason goes
// to outcome.serverError and not to error. target.off is not read here, so the caller has to act
// on it first.
bool WriteRun(const ResultsTarget &target, const RunRecord &run, WriteOutcome &outcome,
              std::string &error) {
    outcome = WriteOutcome{};
    std::unique_ptr<SqlConnection> local = OpenLocal(target.localPath, error);
    if (!local)
        return false;
    bool inserted = false;
    // The run and its queue entry are committed together or not at all; in two transactions, a
    // stop in between could leave a recorded run that is never sent.
    if (!InTransaction(*local, error, [&] {
            return InsertRun(*local, run, inserted, error) &&
                   (!target.Server() ||
                    local->Run("INSERT INTO upload_queue (run_id, queued_at) VALUES ($1, $2)"
                               " ON CONFLICT (run_id) DO NOTHING",
                               {run.runId, IsoUtcNow()}, error));
        }))
        return false;
    outcome.recorded = true;
    if (!target.Server()) {
        outcome.sent = true;
        return true;
    }
    // This sends the runs still waiting from earlier as well, oldest first, and not just the one
    // written now.
    const SyncOutcome sync = SendQueue(*local, target.serverUri);
    outcome.waiting = sync.waiting;
    outcome.sent = sync.waiting == 0;
    outcome.serverError = sync.error;
    return true;
}

// With a server, only the server is read, so runs still waiting in this station's queue do not
// appear in the result.
bool ReadRuns(const ResultsTarget &target, const RunFilter &filter, std::vector<RunRecord> &runs,
              std::string &error, RunDetail detail) {
    std::unique_ptr<SqlConnection> db =
        target.Server() ? OpenServer(target.serverUri, error) : OpenLocal(target.localPath, error);
    return db && QueryRuns(*db, filter, runs, error, detail);
}

} // namespace results
