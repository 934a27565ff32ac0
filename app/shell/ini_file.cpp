#include "ini_file.h"

#include "ini_lines.h"
#include "ini_text.h"
#include "user_files.h"

#include <QFileInfo>
#include <limits>

namespace pb {

namespace {

// A settings file holds a few short keys; anything larger is not one.
constexpr qint64 kMaxSettingsBytes = 1 << 20;

// The line end a new line gets: the file's own (the first one it has), else "\n".
QByteArray LineEndOf(const QList<IniLine> &lines) {
    for (const IniLine &line : lines)
        if (!line.end.isEmpty())
            return line.end;
    return "\n";
}

} // namespace

bool IniFile::exists() const {
    return QFileInfo::exists(path_);
}

bool IniFile::find(const QString &section, const QString &key, QString *value) const {
    const std::optional<QByteArray> bytes = ReadUserFile(path_, kMaxSettingsBytes);
    if (!bytes)
        return false;
    bool inSection = false;
    for (const IniLine &line : SplitIniLines(*bytes)) {
        const QString name = IniSectionName(line.text);
        if (!name.isNull()) {
            inSection = SameIniName(name, section);
            continue;
        }
        QString lineKey;
        QByteArray raw;
        if (inSection && SplitIniKey(line.text, &lineKey, &raw) && SameIniName(lineKey, key)) {
            *value = DecodeSettingText(raw);
            return true;
        }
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
    QByteArray before;
    if (exists()) {
        // A file that is there but cannot be read as settings (a FIFO, a folder, a huge file)
        // is left alone rather than replaced by the one key.
        const std::optional<QByteArray> bytes = ReadUserFile(path_, kMaxSettingsBytes);
        if (!bytes) {
            error_ = QString("'%1' is not a settings file that can be read").arg(path_);
            return false;
        }
        before = *bytes;
    }
    QList<IniLine> lines = SplitIniLines(before);
    const QByteArray end = LineEndOf(lines);
    const QByteArray encoded = value.toUtf8();
    qsizetype insertAt = -1; // after the last non-blank line of the section
    bool inSection = false, replaced = false;
    for (qsizetype i = 0; i < lines.size() && !replaced; ++i) {
        const QString name = IniSectionName(lines[i].text);
        if (!name.isNull()) {
            if (inSection)
                break;
            inSection = SameIniName(name, section);
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        QString lineKey;
        QByteArray old;
        if (inSection && SplitIniKey(lines[i].text, &lineKey, &old) && SameIniName(lineKey, key)) {
            if (old != encoded)
                lines[i].text = WithIniValue(lines[i].text, encoded);
            replaced = true;
        } else if (inSection && !lines[i].text.trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!replaced) {
        const QByteArray keyLine = key.toUtf8() + "=" + encoded;
        if (insertAt < 0) {
            if (!lines.isEmpty() && lines.last().end.isEmpty())
                lines.last().end = end;
            lines.push_back({"[" + section.toUtf8() + "]", end});
            lines.push_back({keyLine, end});
        } else {
            if (lines[insertAt - 1].end.isEmpty())
                lines[insertAt - 1].end = end;
            lines.insert(insertAt, {keyLine, end});
        }
    }
    const QByteArray after = JoinIniLines(lines);
    if (after == before && exists())
        return true; // nothing changes: the file is not touched
    return ReplaceUserFile(path_, after, &error_);
}

} // namespace pb
