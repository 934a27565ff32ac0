#include "module_opening.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWidget>

namespace pb {

namespace {

// Input that would start something on the dialog while a job runs.
bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

} // namespace

ModuleOpening::ModuleOpening(QWidget *dialog, QAbstractButton *cancelButton)
    : QObject(dialog), dialog_(dialog), cancelButton_(cancelButton), worker_(this) {
    connect(&worker_, &ModuleOpeningWorker::progress, this, &ModuleOpening::progress);
}

bool ModuleOpening::run(const std::function<void(const benchcore::OpeningControl &)> &job) {
    if (running_)
        return false;
    running_ = true;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    const bool cancelWasEnabled = cancelButton_ != nullptr && cancelButton_->isEnabled();
    if (cancelButton_ != nullptr)
        cancelButton_->setEnabled(true);
    qApp->installEventFilter(this);
    QEventLoop loop;
    bool ended = false;
    worker_.post(
        job,
        [&] {
            ended = true;
            loop.quit();
        },
        cancelled_);
    if (!ended)
        loop.exec();
    qApp->removeEventFilter(this);
    if (cancelButton_ != nullptr)
        cancelButton_->setEnabled(cancelWasEnabled);
    running_ = false;
    return true;
}

void ModuleOpening::post(std::function<void(const benchcore::OpeningControl &)> job,
                         std::function<void()> done) {
    worker_.post(std::move(job), std::move(done));
}

void ModuleOpening::cancel() {
    if (running_)
        *cancelled_ = true;
}

bool ModuleOpening::IsForDialog(QObject *watched) const {
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget != nullptr && widget->window() == dialog_;
}

bool ModuleOpening::eventFilter(QObject *watched, QEvent *event) {
    if (!running_)
        return false;
    if (event->type() == QEvent::Close && watched == dialog_) {
        // The dialog goes only after the job: ask it to stop, the operator closes again.
        cancel();
        event->ignore();
        return true;
    }
    if (!IsInput(event->type()) || !IsForDialog(watched))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken here, so that no shortcut of the dialog fires; the key press follows.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    // Cancel itself still works; everything else of the dialog waits for the job.
    if (cancelButton_ != nullptr && watched == cancelButton_.data() &&
        event->type() != QEvent::ContextMenu && event->type() != QEvent::Wheel)
        return false;
    return true;
}

} // namespace pb
