// The Tools button of the main dialog: the context menu's entries (Connect, the whole image, the
// frame monitor, the console, the evaluation, About) behind a button, for the keyboard and for
// assistive technology, which cannot find a menu that only a right click opens.
#pragma once

class QMenu;
class QPushButton;
class QWidget;

namespace pb {

// Places the button in the free corner of "Finger Manage", beside Match, with menu behind it.
QPushButton *AddToolMenuButton(QWidget &dialog, QMenu &menu);
// The button's caption in the current language.
void UpdateToolMenuButton(QPushButton &button);

} // namespace pb
