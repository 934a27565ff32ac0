#include "tool_window_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace pb {

namespace {

constexpr char kToolWindowProperty[] = "pbToolWindow";

// Qt gives a plain QWidget the role of a client area, which the desktop's accessibility bus
// shows as a filler; a marked tool window gets the window role instead.
QAccessibleInterface *ToolWindowInterface(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget == nullptr || !widget->isWindow() || !widget->property(kToolWindowProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void MarkAsToolWindow(QWidget *window) {
    static const bool installed = [] {
        QAccessible::installFactory(ToolWindowInterface);
        return true;
    }();
    (void)installed;
    window->setProperty(kToolWindowProperty, true);
}

} // namespace pb
