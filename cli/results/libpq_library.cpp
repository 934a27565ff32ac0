/*
 * Looks up the libpq functions by name at run time and gathers them in one LibPq table, through
 * which the results server connection makes its calls. A caller that gets nullptr finds the reason
 * in error and must not go on to connect.
 */
#include "libpq_library.h"

#include "runtime_library.h"

namespace results {

const LibPq *LoadLibPq(std::string &error) {
    return LoadFunctionsOnce<LibPq>(
        "libpq.so.5", "libpq5",
        [](void *library, LibPq &f, std::string &failure) {
            // Each member of LibPq needs its line here; a member added without one would never be
            // given its function's address.
            RESULTS_TAKE_FUNCTION(library, f, PQconnectdbParams, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQstatus, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQerrorMessage, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQfinish, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQsetNoticeProcessor, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQexecParams, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQresultStatus, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQresultErrorMessage, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQclear, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQntuples, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQnfields, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQgetisnull, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQgetvalue, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQgetlength, failure)
            RESULTS_TAKE_FUNCTION(library, f, PQcmdTuples, failure)
        },
        error);
}

} // namespace results
