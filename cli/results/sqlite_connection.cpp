#include "sqlite_connection.h"

#include "sqlite_library.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace results {

namespace {

// How long a writer waits for another writer of the same file (two fixtures of one station).
constexpr int kBusyTimeoutMs = 10000;
// Between two tries of a step that SQLite refused at once as busy (see UseWriteAheadLog).
constexpr auto kBusyRetryPause = std::chrono::milliseconds(5);

// SQLite's functions; loaded by Open before any connection exists.
const Sqlite &Lite() {
    std::string unused;
    return *LoadSqlite(unused);
}

std::string Describe(sqlite3 *db, const std::string &path) {
    return "results file '" + path + "': " + Lite().sqlite3_errmsg(db);
}

bool PathUsable(const std::string &path, std::string &error) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = "results file '" + path + "' is not a regular file";
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        error = "results file '" + path + "': " + std::strerror(errno);
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the folder of results file '" + path + "': " + ec.message();
        return false;
    }
    return true;
}

} // namespace

std::string SqlitePlaceholders(const std::string &sql) {
    std::string out = sql;
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9')
            out[i] = '?';
    return out;
}

SqliteConnection::~SqliteConnection() {
    Lite().sqlite3_close_v2(db_);
}

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string &path,
                                                         std::string &error) {
    if (!PathUsable(path, error))
        return nullptr;
    std::string reason;
    if (LoadSqlite(reason) == nullptr) {
        error = "results file '" + path + "': " + reason;
        return nullptr;
    }
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (Lite().sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? Describe(db, path) : "results file '" + path + "': out of memory";
        Lite().sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db, path));
    Lite().sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string mode;
    if (!connection->UseWriteAheadLog(mode, error) ||
        !connection->Run("PRAGMA synchronous=FULL", {}, error) ||
        !connection->Run("PRAGMA foreign_keys=ON", {}, error))
        return nullptr;
    if (mode != "wal") {
        error =
            "results file '" + path + "' cannot keep a write-ahead log (journal mode " + mode + ")";
        return nullptr;
    }
    return connection;
}

bool SqliteConnection::UseWriteAheadLog(std::string &mode, std::string &error) {
    // A new file starts with a rollback journal. Its switch to the log reads the file's first
    // page and then takes the exclusive lock; when another station's connection holds a read
    // lock at that moment (it is switching the same new file), SQLite answers busy at once
    // rather than wait, since two waiting readers would wait for each other for ever. The
    // switch is tried again until the busy timeout has passed; once one connection has made
    // the switch, the others find the log in place and need no lock.
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        if (Run(
                "PRAGMA journal_mode=WAL", {},
                [&](const SqlRow &row) { mode = row.empty() ? "" : row[0].value_or(""); }, nullptr,
                error))
            return true;
        if ((lastResult_ & kPrimaryResultMask) != SQLITE_BUSY ||
            std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(kBusyRetryPause);
    }
}

bool SqliteConnection::Run(const std::string &sql, const std::vector<SqlValue> &parameters,
                           const SqlRowFunction &onRow, long long *changes, std::string &error) {
    sqlite3_stmt *statement = nullptr;
    const std::string text = SqlitePlaceholders(sql);
    lastResult_ = Lite().sqlite3_prepare_v2(db_, text.c_str(), -1, &statement, nullptr);
    if (lastResult_ != SQLITE_OK) {
        error = Describe(db_, path_);
        return false;
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const int r = parameters[i]
                          ? Lite().sqlite3_bind_text(statement, index, parameters[i]->data(),
                                                     static_cast<int>(parameters[i]->size()),
                                                     SQLITE_TRANSIENT)
                          : Lite().sqlite3_bind_null(statement, index);
        if (r != SQLITE_OK) {
            lastResult_ = r;
            error = Describe(db_, path_);
            Lite().sqlite3_finalize(statement);
            return false;
        }
    }
    int r;
    SqlRow row;
    while ((r = Lite().sqlite3_step(statement)) == SQLITE_ROW) {
        if (!onRow)
            continue;
        const int columns = Lite().sqlite3_column_count(statement);
        row.assign(columns, std::nullopt);
        for (int c = 0; c < columns; ++c) {
            if (Lite().sqlite3_column_type(statement, c) == SQLITE_NULL)
                continue;
            const auto *bytes =
                reinterpret_cast<const char *>(Lite().sqlite3_column_text(statement, c));
            row[c] =
                std::string(bytes, static_cast<size_t>(Lite().sqlite3_column_bytes(statement, c)));
        }
        onRow(row);
    }
    lastResult_ = r;
    const bool ok = r == SQLITE_DONE;
    if (!ok)
        error = Describe(db_, path_);
    else if (changes)
        *changes = Lite().sqlite3_changes64(db_);
    Lite().sqlite3_finalize(statement);
    return ok;
}

bool SqliteConnection::BeginWrite(std::string &error) {
    return Run("BEGIN IMMEDIATE", {}, error);
}

} // namespace results
