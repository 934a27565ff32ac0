#include "ini_file.h"

#include "user_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <limits>

namespace pb {

namespace {

// A settings file holds a few short keys; anything larger is not one.
constexpr qint64 kMaxSettingsBytes = 1 << 20;

QStringList ReadLines(const QString &path) {
    const std::optional<QByteArray> bytes = ReadUserFile(path, kMaxSettingsBytes);
    if (!bytes)
        return {};
    // Lines may end in CR LF (files written on another system); the CR is dropped.
    QString text = QString::fromUtf8(*bytes);
    // A byte-order mark (as some editors write) is not part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The section name of a line "[name]", or a null string when the line is no section line.
QString SectionName(const QString &line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith('[') && trimmed.endsWith(']'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return {};
}

bool SplitKey(const QString &line, QString *key, QString *value) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return false;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0)
        return false;
    *key = trimmed.left(equals).trimmed();
    if (value != nullptr)
        *value = trimmed.mid(equals + 1).trimmed();
    return true;
}

bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool IniFile::exists() const {
    return QFile::exists(path_);
}

bool IniFile::find(const QString &section, const QString &key, QString *value) const {
    bool inSection = false;
    for (const QString &line : ReadLines(path_)) {
        const QString name = SectionName(line);
        if (!name.isNull()) {
            inSection = SameName(name, section);
            continue;
        }
        QString lineKey;
        if (inSection && SplitKey(line, &lineKey, value) && SameName(lineKey, key))
            return true;
    }
    return false;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &fallback) const {
    QString value;
    if (!find(section, key, &value))
        return fallback;
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                              (value.startsWith('\'') && value.endsWith('\''))))
        value = value.mid(1, value.size() - 2);
    return value;
}

int IniFile::readInt(const QString &section, const QString &key, int fallback) const {
    QString value;
    if (!find(section, key, &value))
        return fallback;
    qsizetype end = 0;
    if (end < value.size() && (value[end] == '-' || value[end] == '+'))
        ++end;
    while (end < value.size() && value[end].isDigit() && value[end].unicode() < 128)
        ++end;
    const bool hasDigits = end > 0 && value[end - 1].isDigit();
    if (!hasDigits)
        return 0;
    bool ok = false;
    const long long number = value.left(end).toLongLong(&ok);
    // A number beyond the int range reads as the nearest int, which every check then refuses.
    if (!ok || number > std::numeric_limits<int>::max())
        return value[0] == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    if (number < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    // A file that is there but cannot be read as settings (a FIFO, a folder, a huge file) is
    // left alone rather than replaced by the one key.
    if (QFileInfo(path_).exists() && !ReadUserFile(path_, kMaxSettingsBytes))
        return false;
    QStringList lines = ReadLines(path_);
    const QString keyLine = key + "=" + value;
    qsizetype sectionEnd = -1; // index after the last line of the section
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = SectionName(lines[i]);
        if (!name.isNull()) {
            if (inSection)
                break;
            inSection = SameName(name, section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        QString lineKey;
        if (SplitKey(lines[i], &lineKey, nullptr) && SameName(lineKey, key)) {
            lines[i] = keyLine;
            sectionEnd = -2;
            break;
        }
        if (!lines[i].trimmed().isEmpty())
            sectionEnd = i + 1;
    }
    if (sectionEnd == -1) {
        lines << "[" + section + "]" << keyLine;
    } else if (sectionEnd >= 0) {
        lines.insert(sectionEnd, keyLine);
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((lines.join('\n') + '\n').toUtf8());
    return file.commit();
}

} // namespace pb
