// The dialog's side of finding and opening modules: a job runs on the opening worker while the
// dialog's thread keeps handling its events. The dialog repaints and answers; Cancel (its
// button or Esc) stops the job before its next attempt; every other input to the dialog waits
// until the job has ended, so that nothing else starts on a module meanwhile.
#pragma once

#include "module_opening_worker.h"

#include <QPointer>

class QAbstractButton;
class QWidget;

namespace pb {

class ModuleOpening : public QObject {
    Q_OBJECT
  public:
    ModuleOpening(QWidget *dialog, QAbstractButton *cancelButton);

    // Runs job on the worker and returns when it has ended. Not re-entered: a call while a job
    // runs does nothing and returns false.
    bool run(const std::function<void(const benchcore::OpeningControl &)> &job);
    // Queues job without waiting; `done` runs on the dialog's thread afterwards.
    void post(std::function<void(const benchcore::OpeningControl &)> job,
              std::function<void()> done);

    bool running() const { return running_; }
    // Asks the running job to stop before its next attempt.
    void cancel();
    // True when the job that ran last was asked to stop.
    bool cancelRequested() const { return cancelled_ != nullptr && cancelled_->load(); }

    ModuleOpeningWorker &worker() { return worker_; }

  signals:
    // A step of the running job, on the dialog's thread.
    void progress(const QString &chinese, const QString &english);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool IsForDialog(QObject *watched) const;

    QWidget *dialog_;
    QPointer<QAbstractButton> cancelButton_;
    ModuleOpeningWorker worker_;
    bool running_ = false;
    ModuleOpeningWorker::CancelFlag cancelled_;
};

} // namespace pb
