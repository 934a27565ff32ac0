// The daily operation log: every info text while logging is on, one file per day.
#pragma once

#include <QDateTime>
#include <QString>

namespace pb {
// The file of the given local day: <state folder>/VTDemo_YYMMDD.txt.
QString LogFilePath(const QDate &day);
// Appends one entry stamped with the given local time.
int AppendLogAt(const QString &text, const QDateTime &when);
// The longest text one entry carries (in UTF-8 bytes, the line feed not counted).
constexpr int kLogLineLimit = 2046;
// text cut to kLogLineLimit bytes at a character boundary, followed by a line feed.
QByteArray LogLine(const QString &text);
} // namespace pb

// Appends "\n[YYMMDD HHMMSS]: text" to the day's log file; 0 when written, -1 when the file
// cannot be opened.
int AppendLog(const QString &text);
