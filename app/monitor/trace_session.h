// The frame trace the program reads for its frame monitor and transfer progress. The library
// appends every frame to the file named by VANTOR_TRACE; when the operator has not set one,
// the program names its own before any module is opened: frames.trace in the per-user state
// folder (mode 0700), emptied at each start. The library writes it with mode 0600 and masks the
// password bytes.
#pragma once

#include <QString>

namespace pb {

// Called once at program start, before any library call and any other thread.
void StartTraceSession();
// The trace file in use, or an empty string when frames are not traced.
QString TraceFilePath();
// Where this run's frames begin in the trace file.
qint64 TraceSessionStart();

} // namespace pb
