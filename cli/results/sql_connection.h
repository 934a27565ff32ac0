// The little the results store needs of a database: run one statement with bound parameters
// and read its rows as texts. SQLite and PostgreSQL each implement it, so the schema, the
// inserts and the queries are written once. Statements use $1, $2 ... for their parameters and
// are always constant texts of this program; values only ever travel as bound parameters.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace results {

using SqlValue = std::optional<std::string>; // nullopt is SQL NULL
using SqlRow = std::vector<SqlValue>;
using SqlRowFunction = std::function<void(const SqlRow &)>;

class SqlConnection {
  public:
    virtual ~SqlConnection() = default;

    // Runs one statement. onRow (when given) sees each result row; changes is the number of
    // rows an INSERT, UPDATE or DELETE touched. False with a one-line reason in error.
    virtual bool Run(const std::string &sql, const std::vector<SqlValue> &parameters,
                     const SqlRowFunction &onRow, long long *changes, std::string &error) = 0;

    // A transaction that writes: SQLite takes its write lock at the start (so two writers
    // queue instead of failing half-way), PostgreSQL a plain BEGIN.
    virtual bool BeginWrite(std::string &error) = 0;
    // Within a transaction: waits until no other connection is changing the schema.
    virtual bool LockSchema(std::string &error) = 0;

    bool Run(const std::string &sql, const std::vector<SqlValue> &parameters, std::string &error) {
        return Run(sql, parameters, nullptr, nullptr, error);
    }
    bool Commit(std::string &error) { return Run("COMMIT", {}, error); }
    // Ends a failed transaction; the first error stays the one reported.
    void Rollback() {
        std::string ignored;
        Run("ROLLBACK", {}, ignored);
    }
};

} // namespace results
