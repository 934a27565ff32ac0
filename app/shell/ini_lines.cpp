/*
 * Cuts the bytes of a settings file into lines, reads section and key lines out of them, and joins
 * them again. Splitting and joining are exact inverses, so a caller can change the text of one
 * line and write the others back unchanged. Names and values are trimmed as bytes and then
 * decoded, while the line itself keeps its blanks and any byte-order mark.
 */
#include "ini_lines.h"

#include "ini_text.h"

namespace pb {

namespace {

// A byte-order mark (as some editors write) is not part of the first line's name.
QByteArray WithoutMark(const QByteArray &line) {
    return line.startsWith("\xEF\xBB\xBF") ? line.mid(3) : line;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

QList<IniLine> SplitIniLines(const QByteArray &bytes) {
    QList<IniLine> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            lines.push_back({bytes.mid(start), {}});
            break;
        }
        // The test against start keeps the look-back inside this line. "a\r\n" gives the text "a"
        // and the end "\r\n".
        const bool crlf = newline > start && bytes[newline - 1] == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        lines.push_back({bytes.mid(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
    return lines;
}

QByteArray JoinIniLines(const QList<IniLine> &lines) {
    QByteArray bytes;
    for (const IniLine &line : lines)
        bytes += line.text + line.end;
    return bytes;
}

QString IniSectionName(const QByteArray &line) {
    const QByteArray trimmed = WithoutMark(line).trimmed();
    if (trimmed.startsWith('[') && trimmed.endsWith(']'))
        return DecodeSettingText(trimmed.mid(1, trimmed.size() - 2).trimmed());
    return {};
}

bool SplitIniKey(const QByteArray &line, QString *key, QByteArray *value) {
    const QByteArray trimmed = WithoutMark(line).trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return false;
    const qsizetype equals = trimmed.indexOf('=');
    // A line such as "=5" has its '=' at 0 and so no key; it is refused like a line without '='.
    if (equals <= 0)
        return false;
    *key = DecodeSettingText(trimmed.left(equals).trimmed());
    if (value != nullptr)
        *value = trimmed.mid(equals + 1).trimmed();
    return true;
}

QByteArray WithIniValue(const QByteArray &line, const QByteArray &value) {
    // The line must have passed SplitIniKey. "Key = 5" with the value 7 keeps six bytes and
    // becomes "Key = 7"; blanks after the old value are dropped with it.
    qsizetype keep = line.indexOf('=') + 1;
    while (keep < line.size() && IsBlank(line[keep]))
        ++keep;
    return line.left(keep) + value;
}

bool SameIniName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace pb
