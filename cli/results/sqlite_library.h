// SQLite, loaded when the first results file is opened: the one-shot commands, which record
// nothing, start without it. The package depends on libsqlite3-0 all the same.
#pragma once

#include <sqlite3.h>

#include <string>

namespace results {

// The SQLite functions the results file uses, by their own names.
struct Sqlite {
    decltype(&::sqlite3_open_v2) sqlite3_open_v2;
    decltype(&::sqlite3_close_v2) sqlite3_close_v2;
    decltype(&::sqlite3_errmsg) sqlite3_errmsg;
    decltype(&::sqlite3_busy_timeout) sqlite3_busy_timeout;
    decltype(&::sqlite3_prepare_v2) sqlite3_prepare_v2;
    decltype(&::sqlite3_bind_text) sqlite3_bind_text;
    decltype(&::sqlite3_bind_null) sqlite3_bind_null;
    decltype(&::sqlite3_step) sqlite3_step;
    decltype(&::sqlite3_finalize) sqlite3_finalize;
    decltype(&::sqlite3_column_count) sqlite3_column_count;
    decltype(&::sqlite3_column_type) sqlite3_column_type;
    decltype(&::sqlite3_column_text) sqlite3_column_text;
    decltype(&::sqlite3_column_bytes) sqlite3_column_bytes;
    decltype(&::sqlite3_changes64) sqlite3_changes64;
};

// The loaded functions (loaded once, kept until the program ends), or nullptr with a reason.
const Sqlite *LoadSqlite(std::string &error);

} // namespace results
