#include "libpq_library.h"

#include "runtime_library.h"

#include <mutex>

namespace results {

const LibPq *LoadLibPq(std::string &error) {
    static LibPq functions;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        void *library = OpenRuntimeLibrary("libpq.so.5", "libpq5", failure);
        if (library == nullptr)
            return;
        LibPq &f = functions;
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
    });
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &functions;
}

} // namespace results
