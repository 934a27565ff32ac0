/*
 * Stores a list of page ids as a bare run of two-byte records. Record encodes an id and
 * ReadTemplateFile reverses it; appending adds one record, while rewriting builds the whole
 * content in memory and replaces the file. Both writers prepare the location before they ask for
 * the path to write.
 */
#include "template_file.h"

#include "../shell/user_file_places.h"
#include "../shell/user_files.h"

namespace pb {

namespace {

// Two bytes a page id, for the largest library and room for repeated ids.
constexpr qint64 kMaxTemplateFileBytes = 1 << 20;

// Keeps the first failure of a run of writes.
bool Failed(const QString &reason, QString *error) {
    // The false it returns lets a writer report and leave in one statement.
    if (error->isEmpty())
        *error = reason;
    return false;
}

// Page id 300 is 0x012C and becomes the bytes 0x01, 0x2C; higher bits than the low 16 are dropped.
QByteArray Record(int pageId) {
    const char bytes[2] = {static_cast<char>((pageId >> 8) & 0xFF),
                           static_cast<char>(pageId & 0xFF)};
    return QByteArray(bytes, 2);
}

} // namespace

bool KeepsOwnTemplateFile(int libraryCapacity) {
    return libraryCapacity == 120 || libraryCapacity == 376 || libraryCapacity == 888;
}

std::optional<QList<int>> ReadTemplateFile() {
    const std::optional<QByteArray> read =
        ReadUserFile(UserFileToRead(UserFile::TemplateList), kMaxTemplateFileBytes);
    if (!read)
        return std::nullopt;
    const QByteArray &bytes = *read;
    QList<int> pageIds;
    // The unsigned casts keep bytes from 0x80 up from turning negative before they are combined.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        pageIds << (static_cast<unsigned char>(bytes[i]) << 8 |
                    static_cast<unsigned char>(bytes[i + 1]));
    return pageIds;
}

bool AppendTemplateFile(int pageId, QString *error) {
    QString reason;
    if (!PrepareUserFileWrite(UserFile::TemplateList, &reason) ||
        !AppendUserFile(UserFileToWrite(UserFile::TemplateList), Record(pageId), 0666, &reason))
        return Failed(reason, error);
    return true;
}

bool RewriteTemplateFile(const QList<int> &pageIds, QString *error) {
    QByteArray bytes;
    for (int pageId : pageIds)
        bytes += Record(pageId);
    QString reason;
    if (!PrepareUserFileWrite(UserFile::TemplateList, &reason) ||
        !ReplaceUserFile(UserFileToWrite(UserFile::TemplateList), bytes, &reason))
        return Failed(reason, error);
    return true;
}

} // namespace pb
