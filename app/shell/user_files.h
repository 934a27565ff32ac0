// Files the operator names (and the program's own settings and lists), by the bench core's
// rules. Reading: the open never blocks (a FIFO without a writer), only a regular file is taken
// (not a folder, not /dev/zero), and no more than the format's bound is read. Writing a whole
// file: a new file renamed onto the path, so a symbolic link there is replaced, never written
// through. Appending: never through a symbolic link, only to a regular file.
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

// The whole of bytes as the file at path (files/replacement_file.h). When it fails and error is
// given, *error says why, naming the path.
bool ReplaceUserFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Appends bytes to the regular file at path, created with `mode` less the umask when missing.
// When it fails and error is given, *error says why, naming the path.
bool AppendUserFile(const QString &path, const QByteArray &bytes, int mode = 0666,
                    QString *error = nullptr);

// The path as the system takes it.
std::string UserFileName(const QString &path);

} // namespace pb
