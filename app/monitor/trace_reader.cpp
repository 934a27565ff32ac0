#include "trace_reader.h"

#include <QFile>
#include <sys/stat.h>

namespace pb {

namespace {
// The most read at one call: the rest follows at the next.
constexpr qint64 kReadChunk = 4 << 20;

ino_t InodeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

TraceReader::TraceReader(QString path, qint64 offset)
    : path_(std::move(path)), offset_(offset), inode_(path_.isEmpty() ? 0 : InodeOf(path_)) {}

std::vector<trace::TracedFrame> TraceReader::readNew() {
    std::vector<trace::TracedFrame> frames;
    if (path_.isEmpty())
        return frames;
    const ino_t now = InodeOf(path_);
    if (now == 0)
        return frames;
    if (inode_ != 0 && now != inode_) {
        // Rotated: the rest of the file read so far is now "<path>.1"; then the new one.
        const QString rotated = path_ + ".1";
        if (InodeOf(rotated) == inode_)
            while (ReadFrom(rotated, frames)) {
            }
        offset_ = 0;
    }
    inode_ = now;
    ReadFrom(path_, frames);
    return frames;
}

bool TraceReader::ReadFrom(const QString &path, std::vector<trace::TracedFrame> &frames) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() < offset_) // the file was emptied: start again from its beginning
        offset_ = 0;
    if (!file.seek(offset_))
        return false;
    const QByteArray added = file.read(kReadChunk);
    // Only whole lines; a line still being written is read at the next call.
    const qsizetype end = added.lastIndexOf('\n');
    if (end < 0)
        return false;
    offset_ += end + 1;
    for (const QByteArray &line : added.left(end).split('\n'))
        if (auto frame = trace::ParseLine(line.toStdString()))
            frames.push_back(std::move(*frame));
    return true;
}

} // namespace pb
