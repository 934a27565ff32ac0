// Tool windows (the frame monitor, the image window, the command console) as assistive
// technology should see them: windows with a title, not an unnamed filler of the main dialog.
#pragma once

class QWidget;

namespace pb {

// Gives window the accessible role of a window. Call it in the window's constructor, before
// anything asks for the window's accessible interface (which is made once and kept).
void MarkAsToolWindow(QWidget *window);

} // namespace pb
