// The frame trace the program reads for its frame monitor and transfer progress. The library
// appends every frame to the file named by VANTOR_TRACE; when the operator has not set one,
// the program names its own before any module is opened: frames.trace in the per-user state
// folder (mode 0700), emptied at each start, and rotated by the library at kOwnTraceLimit
// (VANTOR_TRACE_LIMIT: frames.trace becomes frames.trace.1), so that it stays within two files
// of that size. The library writes it with mode 0600 and masks the password bytes.
#pragma once

#include <QString>

namespace pb {

// The size at which the program's own trace is rotated, unless VANTOR_TRACE_LIMIT says otherwise.
constexpr long long kOwnTraceLimit = 16LL << 20;

// Called once at program start, before any library call and any other thread.
void StartTraceSession();
// The trace file in use, or an empty string when frames are not traced.
QString TraceFilePath();
// Where this run's frames begin in the trace file.
qint64 TraceSessionStart();

} // namespace pb
