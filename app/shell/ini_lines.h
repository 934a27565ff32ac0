// The lines of a settings file as bytes, each with the line end it had ("\r\n", "\n", or none
// for a last line without one), so that a file can be written back byte for byte except the
// lines that change. Section and key names are matched on their decoded text.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace pb {

struct IniLine {
    QByteArray text; // without the line end
    QByteArray end;
};

QList<IniLine> SplitIniLines(const QByteArray &bytes);
QByteArray JoinIniLines(const QList<IniLine> &lines);

// The section name of a line "[name]", or a null string when the line is no section line.
QString IniSectionName(const QByteArray &line);

// For a key line "key=value": the key's text, and the value's bytes (blanks around it removed).
bool SplitIniKey(const QByteArray &line, QString *key, QByteArray *value);

// The line with its value replaced: the bytes up to the blanks after '=' stay as they were.
QByteArray WithIniValue(const QByteArray &line, const QByteArray &value);

bool SameIniName(const QString &a, const QString &b);

} // namespace pb
