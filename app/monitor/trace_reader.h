// Reads the lines that have been appended to the frame trace since the last call.
#pragma once

#include "frame_trace.h"

#include <QString>
#include <vector>

namespace pb {

class TraceReader {
  public:
    // Starts reading path at offset (the bytes before it are skipped).
    TraceReader(QString path, qint64 offset) : path_(std::move(path)), offset_(offset) {}
    // The whole lines added since the last call, parsed; lines that are not frames are skipped.
    std::vector<trace::TracedFrame> readNew();
    qint64 offset() const { return offset_; }
    const QString &path() const { return path_; }

  private:
    QString path_;
    qint64 offset_ = 0;
};

} // namespace pb
