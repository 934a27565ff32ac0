#include "postgres_connection.h"

#include "connection_string.h"
#include "libpq_library.h"

#include <cstdlib>

namespace results {

namespace {

// A station must not hang on a server that does not answer; its run goes to the queue then.
constexpr const char *kConnectTimeoutSeconds = "5";
constexpr const char *kUnacknowledgedLimitMs = "10000";
// The key of the advisory lock that makes two stations migrate one after the other.
constexpr const char *kSchemaLockKey = "5049524e"; // "PIRN"

// libpq's messages end in a newline and may span lines; the store reports one line.
std::string OneLine(const char *message) {
    std::string text = message ? message : "";
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// libpq's functions; loaded by Open before any connection exists.
const LibPq &Pq() {
    std::string unused;
    return *LoadLibPq(unused);
}

} // namespace

PostgresConnection::~PostgresConnection() {
    Pq().PQfinish(connection_);
}

std::unique_ptr<PostgresConnection> PostgresConnection::Open(const std::string &uri,
                                                             std::string &error) {
    // Later keywords win: the connection string's own settings override these defaults.
    // tcp_user_timeout ends a connection whose sends stay unacknowledged (a cable pulled in the
    // middle of a run's transaction), so that the station queues the run instead of hanging.
    const char *keywords[] = {"connect_timeout", "tcp_user_timeout", "application_name", "dbname",
                              nullptr};
    const char *values[] = {kConnectTimeoutSeconds, kUnacknowledgedLimitMs, "printbench-cli",
                            uri.c_str(), nullptr};
    const std::string shown = MaskPassword(uri);
    std::string reason;
    if (LoadLibPq(reason) == nullptr) {
        error = "results server " + shown + ": " + reason;
        return nullptr;
    }
    pg_conn *connection = Pq().PQconnectdbParams(keywords, values, 1);
    if (connection == nullptr || Pq().PQstatus(connection) != CONNECTION_OK) {
        error = "results server " + shown + ": " +
                (connection ? OneLine(Pq().PQerrorMessage(connection)) : "out of memory");
        Pq().PQfinish(connection);
        return nullptr;
    }
    std::unique_ptr<PostgresConnection> result(new PostgresConnection(connection, shown));
    // Messages of the server are not wanted on the station's standard error.
    Pq().PQsetNoticeProcessor(
        connection, [](void *, const char *) {}, nullptr);
    if (!result->Run("SET client_min_messages TO warning", {}, error))
        return nullptr;
    return result;
}

bool PostgresConnection::Run(const std::string &sql, const std::vector<SqlValue> &parameters,
                             const SqlRowFunction &onRow, long long *changes, std::string &error) {
    std::vector<const char *> values;
    values.reserve(parameters.size());
    for (const SqlValue &value : parameters)
        values.push_back(value ? value->c_str() : nullptr);
    PGresult *result = Pq().PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()),
                                         nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = Pq().PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        error =
            "results server " + shown_ + ": " +
            OneLine(result ? Pq().PQresultErrorMessage(result) : Pq().PQerrorMessage(connection_));
        Pq().PQclear(result);
        return false;
    }
    if (onRow) {
        const int rows = Pq().PQntuples(result), columns = Pq().PQnfields(result);
        SqlRow row;
        for (int r = 0; r < rows; ++r) {
            row.assign(columns, std::nullopt);
            for (int c = 0; c < columns; ++c)
                if (!Pq().PQgetisnull(result, r, c))
                    row[c] = std::string(Pq().PQgetvalue(result, r, c),
                                         static_cast<size_t>(Pq().PQgetlength(result, r, c)));
            onRow(row);
        }
    }
    if (changes) {
        const char *touched = Pq().PQcmdTuples(result);
        *changes = touched && *touched ? std::atoll(touched) : 0;
    }
    Pq().PQclear(result);
    return true;
}

bool PostgresConnection::LockSchema(std::string &error) {
    return Run("SELECT pg_advisory_xact_lock(CAST($1 AS BIGINT))",
               {std::to_string(std::strtoll(kSchemaLockKey, nullptr, 16))}, error);
}

} // namespace results
