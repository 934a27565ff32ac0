#include "user_files.h"

#include "files/regular_file.h"
#include "files/replacement_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>

namespace pb {

namespace {

std::optional<QByteArray> Read(const QString &path, qint64 maxBytes, bool wholeFile) {
    // A negative bound must stop here: cast to size_t below, -1 would become the largest possible
    // limit.
    if (path.isEmpty() || maxBytes < 0)
        return std::nullopt;
    const std::string name = UserFileName(path);
    std::vector<uint8_t> data;
    const size_t bound = static_cast<size_t>(maxBytes);
    const benchcore::FileRead result = wholeFile
                                           ? benchcore::ReadRegularFile(name, bound, data)
                                           : benchcore::ReadRegularFileHead(name, bound, data);
    if (result != benchcore::FileRead::Ok)
        return std::nullopt;
    // The array gets its own copy, as data ends with this function. A successful read of no bytes
    // gives an empty array, not nothing.
    return QByteArray(reinterpret_cast<const char *>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

} // namespace

std::string UserFileName(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

bool ReplaceUserFile(const QString &path, const QByteArray &bytes, QString *error) {
    benchcore::ReplacementFile file;
    const bool written = !path.isEmpty() && file.open(UserFileName(path)) &&
                         file.write(bytes.constData(), static_cast<size_t>(bytes.size())) &&
                         file.commit();
    if (!written && error != nullptr)
        *error =
            path.isEmpty() ? QString("no file name") : QString::fromLocal8Bit(file.error().c_str());
    return written;
}

bool AppendUserFile(const QString &path, const QByteArray &bytes, int mode, QString *error) {
    errno = 0;
    const bool written =
        !path.isEmpty() &&
        benchcore::AppendToFile(UserFileName(path), bytes.constData(),
                                static_cast<size_t>(bytes.size()), static_cast<mode_t>(mode));
    if (!written && error != nullptr) {
        // The append sets errno for every failure of the system; none left means that the path
        // is there but is no regular file (a folder, a FIFO, a symbolic link).
        const int cause = errno;
        *error = QString("cannot append to '%1': %2")
                     .arg(path, cause != 0 ? QString::fromLocal8Bit(std::strerror(cause))
                                           : QString("not a regular file"));
    }
    return written;
}

std::optional<QByteArray> ReadUserFile(const QString &path, qint64 maxBytes) {
    return Read(path, maxBytes, true);
}

std::optional<QByteArray> ReadUserFileHead(const QString &path, qint64 maxBytes) {
    return Read(path, maxBytes, false);
}

} // namespace pb
