/*
 * Brings a database to the newest schema by running the numbered migrations it lacks.
 * MigrateSchema opens a write transaction, takes the schema lock, reads the highest version
 * recorded in schema_version and applies each later entry of kMigrations, recording it as it goes.
 * All of this is committed together or rolled back together, so a failure leaves the database at
 * the version it had.
 */
#include "schema.h"

#include "time_stamps.h"

#include <charconv>

namespace results {

namespace {

// Each entry is one migration; a released entry is never changed, a change is a new entry.
// Type names that both databases know: TEXT, BIGINT and DOUBLE PRECISION.
const char *const kMigrations[][4] = {
    // 1: runs, their steps and the steps' figures.
    {"CREATE TABLE runs ("
     " run_id TEXT PRIMARY KEY,"
     " command TEXT NOT NULL,"
     " module_id TEXT NOT NULL,"
     " station TEXT NOT NULL,"
     " operator TEXT NOT NULL,"
     " started_at TEXT NOT NULL,"
     " ended_at TEXT NOT NULL,"
     " verdict TEXT NOT NULL,"
     " exit_status BIGINT NOT NULL,"
     " message TEXT NOT NULL,"
     " cli_version TEXT NOT NULL,"
     " library_version TEXT NOT NULL,"
     " firmware_version TEXT NOT NULL,"
     " product TEXT NOT NULL,"
     " plan_name TEXT NOT NULL,"
     " plan_hash TEXT NOT NULL,"
     " plan_text TEXT NOT NULL)",
     "CREATE TABLE steps ("
     " run_id TEXT NOT NULL REFERENCES runs (run_id) ON DELETE CASCADE,"
     " position BIGINT NOT NULL,"
     " name TEXT NOT NULL,"
     " state TEXT NOT NULL,"
     " detail TEXT NOT NULL,"
     " duration_ms DOUBLE PRECISION NOT NULL,"
     " PRIMARY KEY (run_id, position))",
     "CREATE TABLE step_figures ("
     " run_id TEXT NOT NULL,"
     " position BIGINT NOT NULL,"
     " ordinal BIGINT NOT NULL,"
     " name TEXT NOT NULL,"
     " value DOUBLE PRECISION NOT NULL,"
     " PRIMARY KEY (run_id, position, ordinal),"
     " FOREIGN KEY (run_id, position) REFERENCES steps (run_id, position) ON DELETE CASCADE)",
     "CREATE INDEX runs_by_start ON runs (started_at)"},
    // 2: the reports' look-ups by module and by station.
    {"CREATE INDEX runs_by_module ON runs (module_id, started_at)",
     "CREATE INDEX runs_by_station ON runs (station, started_at)", nullptr, nullptr},
};

// An entry's version is its index plus one, so the count is also the newest version; entries may
// only be added at the end.
constexpr int kMigrationCount = sizeof kMigrations / sizeof kMigrations[0];

// Reads the highest recorded version; the COALESCE turns the NULL of an empty table into 0, which
// makes a new database run every migration.
bool CurrentVersion(SqlConnection &db, int &version, std::string &error) {
    version = 0;
    return db.Run(
        "SELECT COALESCE(MAX(version), 0) FROM schema_version", {},
        [&](const SqlRow &row) {
            const std::string text = row.empty() ? "0" : row[0].value_or("0");
            std::from_chars(text.data(), text.data() + text.size(), version);
        },
        nullptr, error);
}

} // namespace

int NewestSchemaVersion() {
    return kMigrationCount;
}

bool MigrateSchema(SqlConnection &db, std::string &error) {
    if (!db.BeginWrite(error))
        return false;
    int version = 0;
    // The steps sit in a lambda so that each early return reaches the one rollback below.
    const bool ok = [&] {
        // The lock comes before the version is read: of two programs starting at once, the second
        // waits and then sees the versions the first has recorded, instead of creating the same
        // tables again.
        if (!db.LockSchema(error) ||
            !db.Run("CREATE TABLE IF NOT EXISTS schema_version ("
                    " version BIGINT PRIMARY KEY, applied_at TEXT NOT NULL)",
                    {}, error) ||
            !CurrentVersion(db, version, error))
            return false;
        if (version > kMigrationCount) {
            error = "the results database has schema version " + std::to_string(version) +
                    ", newer than this printbench-cli knows (up to " +
                    std::to_string(kMigrationCount) + "): update printbench-cli";
            return false;
        }
        // A database at version 1 starts with v = 2, which is kMigrations[1]; one already at the
        // newest version skips the loop and only commits.
        for (int v = version + 1; v <= kMigrationCount; ++v) {
            // Entries with fewer than four statements are filled up with nullptr, which is
            // skipped.
            for (const char *statement : kMigrations[v - 1])
                if (statement != nullptr && !db.Run(statement, {}, error))
                    return false;
            // Recorded in the same transaction as the statements, so a version is never listed
            // without its tables and indexes.
            if (!db.Run("INSERT INTO schema_version (version, applied_at) VALUES ($1, $2)",
                        {std::to_string(v), IsoUtcNow()}, error))
                return false;
        }
        return true;
    }();
    if (!ok) {
        // Rollback keeps its own error to itself, so error still names the step that failed.
        db.Rollback();
        return false;
    }
    return db.Commit(error);
}

} // namespace results
