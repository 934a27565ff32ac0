// A thread of its own for the work of finding and opening modules, so that the dialog's thread
// keeps painting and answering while a serial port is tried at rate after rate. Jobs run one at
// a time in the order they are given.
#pragma once

#include "opening/module_opening.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace pb {

class ModuleOpeningWorker : public QObject {
    Q_OBJECT
  public:
    // The worker starts its thread; the thread it is made on is the one its signals and the
    // jobs' `done` come to.
    explicit ModuleOpeningWorker(QObject *owner = nullptr);
    ~ModuleOpeningWorker() override;

    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // Queues a job on the worker's thread; `done` then runs on this object's thread. The job's
    // control asks `cancelled` (may be null) and reports each step through progress().
    void post(std::function<void(const benchcore::OpeningControl &)> job,
              std::function<void()> done, CancelFlag cancelled = nullptr);

  signals:
    // A step of the rule, in both languages, delivered on this object's thread.
    void progress(const QString &chinese, const QString &english);

  private:
    QThread thread_;
    QObject *onThread_;                 // lives on thread_: jobs are queued to it
    std::atomic<bool> stopping_{false}; // the worker is going: every job stops
};

} // namespace pb
