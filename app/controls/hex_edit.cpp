/*
 * Restricts a line edit to hexadecimal digits through a validator and a length limit, and rewrites
 * typed text in upper case.
 */
#include "hex_edit.h"

#include <QRegularExpressionValidator>

namespace pb {

HexEdit::HexEdit(QWidget *parent, int maxDigits) : QLineEdit(parent) {
    setMaxLength(maxDigits);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString("[0-9A-Fa-f]{0,%1}").arg(maxDigits)), this));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, QColor(250, 50, 50));
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    // Typed letters appear in upper case; the cursor stays where it was.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText puts the cursor at the end, hence the restore. It does not emit textEdited,
            // so this handler is not entered again.
            const int cursor = cursorPosition();
            setText(upper);
            setCursorPosition(cursor);
        }
    });
}

} // namespace pb
