/*
 * Shrinks the font of controls whose text is wider than the space they leave for it. FitCaptions
 * compares WidestText, which measures what ShownTexts lists, with TextRoom, which asks the widget
 * style for the usable width. Texts and geometry must be set beforehand, and the fitting has to
 * run again when either changes.
 */
#include "caption_fit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace pb {

namespace {

// The floor for shrinking: a text still too wide at this size stays too wide.
constexpr qreal kSmallestPoints = 6.0;

// Buttons and check boxes keep a little space between their text and their frame or box.
constexpr int kTextMargin = 2;

} // namespace

int TextRoom(const QWidget *control) {
    QStyle *style = control->style();
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        // No button features are set, so the default button is measured like a plain one.
        option.features = QStyleOptionButton::None;
        const QRect contents =
            style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return contents.width() - 2 * kTextMargin;
    }
    if (const auto *check = qobject_cast<const QCheckBox *>(control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.rect = check->rect();
        const QRect contents = style->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        return contents.width() - kTextMargin;
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = combo->rect();
        option.editable = false;
        option.frame = true;
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo);
        return field.width() - kTextMargin;
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(control)) {
        // The title sits on the top line, 6 pixels in, with 2 pixels of padding on each side.
        return group->width() - 2 * (6 + 2);
    }
    // A label's text may have several lines, but its room is the width of one, which is why
    // ShownTexts splits it.
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->contentsRect().width();
    return control->width();
}

QStringList ShownTexts(const QWidget *control) {
    if (const auto *combo = qobject_cast<const QComboBox *>(control)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // QAbstractButton covers push buttons and check boxes alike.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return {button->text()};
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return {group->title()};
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text().split('\n');
    return {};
}

int WidestText(const QWidget *control) {
    const QFontMetrics metrics(control->font());
    int widest = 0;
    // The '&' that marks a shortcut letter is not drawn as such, so it is left out of the width.
    for (const QString &text : ShownTexts(control))
        widest = std::max(widest, metrics.horizontalAdvance(QString(text).remove('&')));
    return widest;
}

void FitCaptions(const QList<QWidget *> &controls) {
    for (QWidget *control : controls) {
        // Start again from the dialog's font, so that a shorter text of another language gets
        // the full size back.
        if (control->parentWidget() != nullptr)
            control->setFont(control->parentWidget()->font());
        const QFont original = control->font();
        QFont font = original;
        qreal points = original.pointSizeF();
        // Both widths are taken anew at each step, since the control's font has changed. From 9
        // points the sizes tried are 8.5, 8 and so on down to 6. A font set in pixels reports -1
        // points, so the loop never starts and the font stays.
        while (WidestText(control) > TextRoom(control) && points - 0.5 >= kSmallestPoints) {
            points -= 0.5;
            font.setPointSizeF(points);
            control->setFont(font);
        }
    }
}

} // namespace pb
