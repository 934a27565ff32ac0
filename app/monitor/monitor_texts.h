// What the frame monitor writes for an entry, in the interface's language: the cells of its
// row, the fields of its details pane and the hex and ASCII dump of its bytes pane.
#pragma once

#include "trace/monitor_entries.h"

#include <QList>
#include <QString>
#include <functional>

namespace pb {

// The text of a confirmation code.
using CodeTextOf = std::function<QString(int)>;

QString MonitorText(const char *chinese, const char *english);

// A span of microseconds: "850 µs", "12.4 ms", "1.25 s".
QString SpanText(std::int64_t micros);
QString DirectionText(trace::Direction direction);
// The cells of the entry's row.
QString FrameCell(const trace::MonitorEntry &entry);
QString DetailsCell(const trace::MonitorEntry &entry, const CodeTextOf &codeText);
// Round trip (command, answer), "no answer" (a command that timed out), rate (serial data).
QString TimingCell(const trace::MonitorEntry &entry);

// One line of the details pane; depth 1 lines belong to the depth 0 line before them.
struct DetailField {
    QString field;
    QString value;
    int depth = 0;
    bool bad = false; // a wrong checksum, a failed step
};
QList<DetailField> EntryFields(const trace::MonitorEntry &entry, const CodeTextOf &codeText);

// Every traced line of the entry as offset, 16 bytes in hexadecimal and their ASCII; a line per
// traced line above its bytes. Masked bytes show as "**" and "*".
QString HexDump(const trace::MonitorEntry &entry);

} // namespace pb
