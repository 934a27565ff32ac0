/*
 * Fills a table of SQLite function pointers from the shared library at run time. LoadFunctionsOnce
 * gets the library's file name, a package name and a callback that looks up each function by its
 * own name; callers then reach SQLite through the returned table.
 */
#include "sqlite_library.h"

#include "runtime_library.h"

namespace results {

const Sqlite *LoadSqlite(std::string &error) {
    return LoadFunctionsOnce<Sqlite>(
        "libsqlite3.so.0", "libsqlite3-0",
        [](void *library, Sqlite &f, std::string &failure) {
            // Each pointer in Sqlite needs its line here: one added to the struct alone would not
            // be looked up by this callback.
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_open_v2, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_close_v2, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_errmsg, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_busy_timeout, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_prepare_v2, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_bind_text, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_bind_null, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_step, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_finalize, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_column_count, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_column_type, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_column_text, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_column_bytes, failure)
            RESULTS_TAKE_FUNCTION(library, f, sqlite3_changes64, failure)
        },
        error);
}

} // namespace results
