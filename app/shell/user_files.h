// Files the operator names (and the program's own settings and lists), read by the bench core's
// rule: the open never blocks (a FIFO without a writer), only a regular file is taken (not a
// folder, not /dev/zero), and no more than the format's bound is read.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace pb {

// The whole file, or nothing when it cannot be read, is not a regular file or is longer than
// maxBytes.
std::optional<QByteArray> ReadUserFile(const QString &path, qint64 maxBytes);

// The first maxBytes of the file (all of a shorter one), or nothing when it cannot be read or is
// not a regular file.
std::optional<QByteArray> ReadUserFileHead(const QString &path, qint64 maxBytes);

} // namespace pb
