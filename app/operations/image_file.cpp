#include "image_file.h"

#include "VantorAPIEx.h"
#include "files/replacement_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <vector>

namespace pb {

namespace {

constexpr int kFileNotCreated = -6;

} // namespace

int WriteImageFile(const QString &path, const unsigned char *picture) {
    int size = 0;
    PSFingerData2BMPData(picture, nullptr, &size); // asks for the buffer size
    std::vector<unsigned char> bmp(static_cast<size_t>(size > 0 ? size : 0));
    if (bmp.empty() || PSFingerData2BMPData(picture, bmp.data(), &size) != 0)
        return kFileNotCreated;
    constexpr qint64 kBmpBytes = 1078 + 256 * 288;
    // A symbolic link is written through to the file it names; a device, pipe or folder is not
    // replaced by a file of ours.
    const QFileInfo existing(path);
    QString target = path;
    if (existing.exists()) {
        if (!existing.isFile())
            return kFileNotCreated;
        target = existing.canonicalFilePath();
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return kFileNotCreated;
    if (file.write(reinterpret_cast<const char *>(bmp.data()), kBmpBytes) != kBmpBytes) {
        file.cancelWriting();
        return kFileNotCreated;
    }
    // The rename survives a power cut once the folder is synced too.
    return file.commit() && benchcore::SyncFolderOf(QFile::encodeName(target).toStdString())
               ? 0
               : kFileNotCreated;
}

QString ImageFileFailure(const QString &path) {
    return QString("cannot write the image file '%1'").arg(path);
}

} // namespace pb
