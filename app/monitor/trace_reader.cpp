#include "trace_reader.h"

#include <QFile>

namespace pb {

std::vector<trace::TracedFrame> TraceReader::readNew() {
    std::vector<trace::TracedFrame> frames;
    if (path_.isEmpty())
        return frames;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    if (file.size() < offset_) // the file was emptied: start again from its beginning
        offset_ = 0;
    if (!file.seek(offset_))
        return frames;
    const QByteArray added = file.read(4 << 20);
    // Only whole lines; a line still being written is read at the next call.
    const qsizetype end = added.lastIndexOf('\n');
    if (end < 0)
        return frames;
    offset_ += end + 1;
    for (const QByteArray &line : added.left(end).split('\n'))
        if (auto frame = trace::ParseLine(line.toStdString()))
            frames.push_back(std::move(*frame));
    return frames;
}

} // namespace pb
