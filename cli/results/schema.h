// The results schema, the same on a station's SQLite file and on a line's PostgreSQL server:
// numbered migrations recorded in schema_version, applied in order in one transaction, so that
// an old file or server is brought up to date by the first run of a newer program.
#pragma once

#include "sql_connection.h"

#include <string>

namespace results {

// The newest schema this program knows.
int NewestSchemaVersion();

// Applies the migrations the database has not seen. A database newer than this program is
// refused (its runs would be written without the columns it needs).
bool MigrateSchema(SqlConnection &db, std::string &error);

} // namespace results
