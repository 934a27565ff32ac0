#include "notepad_text.h"

namespace pb {

namespace {

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QString NotepadText(const NotepadPage &page) {
    QString text;
    for (unsigned char byte : page)
        text += QString("%1 ").arg(byte, 2, 16, QChar('0')).toUpper();
    return text;
}

NotepadTextError ParseNotepadText(const QString &text, NotepadPage *page) {
    const qsizetype n = text.size();
    if (n % 3 == 1 || n > 3 * static_cast<qsizetype>(page->size()))
        return NotepadTextError::Length;
    NotepadPage bytes{};
    std::size_t next = 0;
    for (qsizetype p = 0; p <= n - 2; p += 3) {
        if (p < n - 2 && text[p + 2] != ' ')
            return NotepadTextError::Separator;
        const int high = HexDigit(text[p]);
        const int low = HexDigit(text[p + 1]);
        if (high < 0 || low < 0)
            return NotepadTextError::Character;
        bytes[next++] = static_cast<unsigned char>(high * 16 + low);
    }
    *page = bytes;
    return NotepadTextError::None;
}

} // namespace pb
