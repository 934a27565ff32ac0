/*
 * Turns a left press on the watched window into a move of that window. The press is first offered
 * to the window system; only if that declines do offset_ and dragging_ let later move events do
 * the work.
 */
#include "drag_anywhere.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace pb {

DragAnywhere::DragAnywhere(QWidget *window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool DragAnywhere::eventFilter(QObject *watched, QEvent *event) {
    if (watched != window_)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The window system moves the window itself where it can; otherwise follow the mouse.
        if (window_->windowHandle() == nullptr || !window_->windowHandle()->startSystemMove()) {
            dragging_ = true;
            // Pressing at (500, 300) with the frame at (420, 280) stores (80, 20); moving the
            // mouse to (510, 310) then puts the frame at (430, 290).
            offset_ = mouse->globalPosition().toPoint() - window_->frameGeometry().topLeft();
        }
        return true;
    case QEvent::MouseMove:
        if (!dragging_ || !(mouse->buttons() & Qt::LeftButton))
            return false;
        window_->move(mouse->globalPosition().toPoint() - offset_);
        return true;
    case QEvent::MouseButtonRelease: dragging_ = false; return false;
    default: return false;
    }
}

} // namespace pb
