// libpq, loaded when a results server is first used. A station that keeps its runs in its own
// SQLite file, and every one-shot command, loads none of libpq's twenty-odd libraries
// (Kerberos, LDAP, TLS); the package only suggests libpq5.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace results {

// The libpq functions the results server connection uses, by their own names.
struct LibPq {
    decltype(&::PQconnectdbParams) PQconnectdbParams;
    decltype(&::PQstatus) PQstatus;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQfinish) PQfinish;
    decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor;
    decltype(&::PQexecParams) PQexecParams;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage;
    decltype(&::PQclear) PQclear;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQcmdTuples) PQcmdTuples;
};

// The loaded functions (loaded once, kept until the program ends), or nullptr with a reason when
// libpq is not installed or lacks one of them.
const LibPq *LoadLibPq(std::string &error);

} // namespace results
