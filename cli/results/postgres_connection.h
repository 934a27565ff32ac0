// A connection to a line's results server (PostgreSQL, through libpq). The connection string
// is the user's; it is never shown with its password (see connection_string.h).
#pragma once

#include "sql_connection.h"

#include <memory>

struct pg_conn;

namespace results {

class PostgresConnection final : public SqlConnection {
  public:
    ~PostgresConnection() override;

    // Connects within the connection string's own connect_timeout, else kConnectTimeoutSeconds.
    static std::unique_ptr<PostgresConnection> Open(const std::string &uri, std::string &error);

    bool Run(const std::string &sql, const std::vector<SqlValue> &parameters,
             const SqlRowFunction &onRow, long long *changes, std::string &error) override;
    bool BeginWrite(std::string &error) override { return Run("BEGIN", {}, error); }
    bool LockSchema(std::string &error) override;
    using SqlConnection::Run;

  private:
    PostgresConnection(pg_conn *connection, std::string shownName)
        : connection_(connection), shown_(std::move(shownName)) {}
    pg_conn *connection_;
    std::string shown_; // the connection string with its password masked
};

} // namespace results
