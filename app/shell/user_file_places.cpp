#include "user_file_places.h"

#include "program_paths.h"
#include "user_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pb {

namespace {

// Settings an administrator gives every user of an installed program.
const char *const kSystemSettingsFolder = "/etc/PrintBench";
// A copied-up file is one of the program's small files; anything larger is not one of them.
constexpr qint64 kMaxCopiedBytes = 1 << 20;

QString FileName(UserFile file) {
    switch (file) {
    case UserFile::Settings: return "info.ini";
    case UserFile::Logo: return "Logo.bmp";
    case UserFile::TemplateList: return "FGTemplate.dat";
    }
    return {};
}

bool IsPerUserFolder(const QString &folder) {
    return folder == UserConfigFolder() || folder == UserDataFolder() ||
           folder == UserCacheFolder();
}

} // namespace

bool RunsInstalled() {
    return ::access(QFile::encodeName(ProgramFolder()).constData(), W_OK) != 0;
}

QStringList UserFilePlaces(UserFile file) {
    const QString name = FileName(file);
    const QString beside = ProgramFolder() + "/" + name;
    if (!RunsInstalled())
        // The template list has always been kept in the current directory.
        return {file == UserFile::TemplateList ? name : beside};
    if (file == UserFile::Settings)
        return {UserConfigFolder() + "/" + name, QString(kSystemSettingsFolder) + "/" + name,
                beside};
    return {UserDataFolder() + "/" + name, beside};
}

QString UserFileToRead(UserFile file) {
    const QStringList places = UserFilePlaces(file);
    for (const QString &place : places)
        if (QFileInfo::exists(place))
            return place;
    return places.first();
}

QString UserFileToWrite(UserFile file) {
    return UserFilePlaces(file).first();
}

bool PrepareUserFileWrite(UserFile file, QString *error) {
    const QStringList places = UserFilePlaces(file);
    const QString target = places.first();
    const QString folder = QFileInfo(target).absolutePath();
    const bool made = IsPerUserFolder(folder) ? MakePrivateFolder(folder) : QDir().mkpath(folder);
    if (!made) {
        const int cause = errno;
        *error = QString("cannot create the folder '%1'").arg(folder) +
                 (cause != 0 ? QString(": ") + QString::fromLocal8Bit(std::strerror(cause)) : "");
        return false;
    }
    if (QFileInfo::exists(target))
        return true;
    for (qsizetype i = 1; i < places.size(); ++i) {
        if (!QFileInfo::exists(places[i]))
            continue;
        // One that cannot be read gave the program nothing either, so there is nothing to keep.
        const std::optional<QByteArray> bytes = ReadUserFile(places[i], kMaxCopiedBytes);
        return !bytes || ReplaceUserFile(target, *bytes, error);
    }
    return true;
}

QString TempImageFile(int mode) {
    if (mode == 1 && !RunsInstalled())
        return ProgramFolder() + "/Finger.bmp";
    const QString folder = UserCacheFolder();
    MakePrivateFolder(folder);
    return folder + "/Finger.bmp";
}

QString SampleFolderStart() {
    return RunsInstalled() ? QDir::homePath() : ProgramFolder();
}

} // namespace pb
