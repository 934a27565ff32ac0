// A connection to a results file of SQLite: write-ahead log (a reader never blocks the
// station's writer, a killed writer leaves its last transaction out, never half in), full sync
// at every commit (a finished run survives a power cut), and a wait for the lock when two
// runs of one station finish at once.
#pragma once

#include "sql_connection.h"

#include <memory>

struct sqlite3;

namespace results {

class SqliteConnection final : public SqlConnection {
  public:
    ~SqliteConnection() override;

    // Opens (creating when missing, with its folders) the file at path. Refuses a path that
    // exists and is not a regular file (a folder, a FIFO, a device).
    static std::unique_ptr<SqliteConnection> Open(const std::string &path, std::string &error);

    bool Run(const std::string &sql, const std::vector<SqlValue> &parameters,
             const SqlRowFunction &onRow, long long *changes, std::string &error) override;
    bool BeginWrite(std::string &error) override;
    bool LockSchema(std::string &) override { return true; } // BEGIN IMMEDIATE holds it
    using SqlConnection::Run;

  private:
    explicit SqliteConnection(sqlite3 *db, std::string path) : db_(db), path_(std::move(path)) {}
    // Puts the file in write-ahead log mode (mode: the mode SQLite reports after the switch).
    bool UseWriteAheadLog(std::string &mode, std::string &error);

    // SQLite's extended result codes keep the primary code in their low byte.
    static constexpr int kPrimaryResultMask = 0xff;

    sqlite3 *db_;
    std::string path_;
    int lastResult_ = 0; // SQLite's code of the last prepare, bind or step
};

// "$3" placeholders as SQLite's numbered "?3"; the rest of the text unchanged.
std::string SqlitePlaceholders(const std::string &sql);

} // namespace results
