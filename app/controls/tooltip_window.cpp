/*
 * Shows a registered text beside the mouse after a delay. The event filter notes the control
 * entered in pending_ and starts the timer; when it fires, showPending fills and shows the one
 * shared label. Leaving, pressing or hiding the control cancels both the wait and the label.
 * Nothing appears until setEnabled(true) is called.
 */
#include "tooltip_window.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontDatabase>

namespace pb {

TooltipWindow::TooltipWindow(QWidget *owner, int delayMs) : QObject(owner) {
    window_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    window_->setObjectName("tooltipWindow");
    window_->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    window_->setMargin(3);
    QPalette colours = window_->palette();
    colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ToolTipText));
    window_->setPalette(colours);
    window_->setAutoFillBackground(true);
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, &TooltipWindow::showPending);
}

// The label is a top-level window without a parent, so Qt does not delete it along with the owner.
TooltipWindow::~TooltipWindow() {
    delete window_;
}

void TooltipWindow::addTool(QWidget *control, const QString &text) {
    texts_.insert(control, QString(text).replace("\r\n", "\n"));
    control->installEventFilter(this);
    // Disabled controls get no mouse events; hovering is still tracked through the filter.
    control->setAttribute(Qt::WA_Hover);
}

void TooltipWindow::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled)
        hide();
}

QString TooltipWindow::shownText() const {
    return window_ && window_->isVisible() ? window_->text() : QString();
}

bool TooltipWindow::eventFilter(QObject *watched, QEvent *event) {
    auto *control = qobject_cast<QWidget *>(watched);
    if (control == nullptr || !texts_.contains(control))
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        // Enter and HoverEnter may both arrive for one entry; start() restarts a running timer, so
        // the text still appears once, a full delay after the later event.
        if (enabled_) {
            pending_ = control;
            timer_.start();
        }
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        timer_.stop();
        hide();
        break;
    default: break;
    }
    // The events are only observed, so the control still handles them.
    return false;
}

void TooltipWindow::showPending() {
    // During the delay the control may have been destroyed, which clears the QPointer, or hidden,
    // or the tooltips switched off.
    if (!enabled_ || pending_.isNull() || !pending_->isVisible())
        return;
    window_->setText(texts_.value(pending_));
    window_->adjustSize();
    window_->move(QCursor::pos() + QPoint(12, 18));
    window_->show();
}

void TooltipWindow::hide() {
    pending_ = nullptr;
    if (window_)
        window_->hide();
}

} // namespace pb
