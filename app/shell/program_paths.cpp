/*
 * Works out where things lie on disk and which language the system speaks. The program's own paths
 * come from Qt unless a test has set an override, and the per-user folders from XDG variables with
 * fallbacks below the home folder. Those functions only build strings; MakePrivateFolder does the
 * creating.
 */
#include "program_paths.h"

#include "program_state.h"
#include "user_file_places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace pb {

namespace {

QString &FolderOverride() {
    static QString folder;
    return folder;
}

QString XdgFolder(const char *variable, const char *fallbackBelowHome) {
    const char *base = std::getenv(variable);
    QString root;
    // Only an absolute value counts: unset, empty or relative ones fall back, so
    // XDG_CACHE_HOME=cache still gives ~/.cache/PrintBench.
    if (base != nullptr && base[0] == '/')
        root = QString::fromLocal8Bit(base);
    else
        root = QDir::homePath() + "/" + fallbackBelowHome;
    return root + "/PrintBench";
}

} // namespace

QString ProgramFilePath() {
    if (!FolderOverride().isEmpty())
        return FolderOverride() + "/PrintBench";
    return QCoreApplication::applicationFilePath();
}

QString ProgramFolder() {
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolderForTesting(const QString &folder) {
    FolderOverride() = folder;
}

bool MakePrivateFolder(const QString &folder) {
    if (!QDir().mkpath(folder))
        return false;
    // mkpath leaves the mode to the umask and an existing folder as it was, so the mode is set
    // afterwards; parents keep theirs.
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

QString UserCacheFolder() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}
QString UserStateFolder() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}
QString UserConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}
QString UserDataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

int SystemLanguageId() {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // The first non-empty variable decides alone: LC_ALL=C with LANG=zh_CN.UTF-8 gives 1033.
        if (value != nullptr && value[0] != '\0')
            return std::strncmp(value, "zh_CN", 5) == 0 ? 2052 : 1033;
    }
    return 1033;
}

} // namespace pb

int GetProgramPath(char *buffer, std::size_t size, int part) {
    if (buffer == nullptr || size == 0 || part < 0 || part > 2)
        return -1;
    QString text;
    switch (part) {
    case 0: text = pb::ProgramFilePath(); break;
    case 1: text = QFileInfo(pb::ProgramFilePath()).fileName(); break;
    default: text = pb::ProgramFolder(); break;
    }
    const QByteArray bytes = QFile::encodeName(text);
    // Equality fails too, since the terminator needs a byte: 10 bytes of text need size 11.
    if (static_cast<std::size_t>(bytes.size()) >= size)
        return -1;
    std::memcpy(buffer, bytes.constData(), bytes.size() + 1);
    return 0;
}

void UpdateTempImagePath(int mode) {
    TempImagePath.set(pb::TempImageFile(mode));
}
