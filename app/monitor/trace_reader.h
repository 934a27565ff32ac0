// Reads the lines that have been appended to the frame trace since the last call, also across
// a rotation (the library renames a trace that reached VANTOR_TRACE_LIMIT to "<path>.1").
#pragma once

#include "trace/frame_trace.h"

#include <QString>
#include <sys/types.h>
#include <vector>

namespace pb {

class TraceReader {
  public:
    // Starts reading path at offset (the bytes before it are skipped).
    TraceReader(QString path, qint64 offset);
    // The whole lines added since the last call, parsed; lines that are not frames are skipped.
    std::vector<trace::TracedFrame> readNew();
    qint64 offset() const { return offset_; }
    const QString &path() const { return path_; }

  private:
    // Reads whole lines of the file at `path` from offset_ on, into frames; false when there
    // was no whole line to read.
    bool ReadFrom(const QString &path, std::vector<trace::TracedFrame> &frames);

    QString path_;
    qint64 offset_ = 0;
    ino_t inode_ = 0; // of the file read so far; 0 before the first read
};

} // namespace pb
