#include "module_opening_worker.h"

#include "opening/opening_texts.h"

#include <QMetaObject>
#include <QPointer>

namespace pb {

ModuleOpeningWorker::ModuleOpeningWorker(QObject *owner) : QObject(owner), onThread_(new QObject) {
    thread_.setObjectName("module opening");
    onThread_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, onThread_, &QObject::deleteLater);
    thread_.start();
}

ModuleOpeningWorker::~ModuleOpeningWorker() {
    // A job still running ends at its next attempt; the thread ends after it.
    stopping_ = true;
    thread_.quit();
    thread_.wait();
}

void ModuleOpeningWorker::post(std::function<void(const benchcore::OpeningControl &)> job,
                               std::function<void()> done, CancelFlag cancelled) {
    QPointer<ModuleOpeningWorker> self(this);
    QMetaObject::invokeMethod(onThread_, [this, self, job = std::move(job), done = std::move(done),
                                          cancelled = std::move(cancelled)] {
        benchcore::OpeningControl control;
        control.cancelled = [this, cancelled] {
            return stopping_.load() || (cancelled != nullptr && cancelled->load());
        };
        control.progress = [this, self](const benchcore::OpeningStep &step) {
            const QString chinese = QString::fromStdString(benchcore::OpeningStepText(step, true));
            const QString english = QString::fromStdString(benchcore::OpeningStepText(step, false));
            QMetaObject::invokeMethod(
                this,
                [self, chinese, english] {
                    if (self)
                        emit self->progress(chinese, english);
                },
                Qt::QueuedConnection);
        };
        job(control);
        QMetaObject::invokeMethod(
            this,
            [self, done] {
                if (self && done)
                    done();
            },
            Qt::QueuedConnection);
    });
}

} // namespace pb
