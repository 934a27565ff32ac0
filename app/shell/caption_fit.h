// Captions that show whole: the room a control gives its text, the texts it has to show, and a
// font size for each control at which all of them fit.
#pragma once

#include <QList>
#include <QStringList>

class QWidget;

namespace pb {

// The width in pixels that a control leaves for its text (buttons, check boxes, labels, group
// box titles and the field of a closed combo box).
int TextRoom(const QWidget *control);
// What the control shows: its caption, or every item of a combo box.
QStringList ShownTexts(const QWidget *control);
// The width of the widest shown text in the control's own font.
int WidestText(const QWidget *control);
// Makes every shown text of each control fit its room: a control whose texts are too wide gets
// a smaller font of the same face, in half-point steps, no smaller than 6 points.
void FitCaptions(const QList<QWidget *> &controls);

} // namespace pb
