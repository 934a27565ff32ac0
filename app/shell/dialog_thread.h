// Runs a piece of work on the thread of a widget and returns when it is done.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>

namespace pb {

// Called on the object's own thread the work runs at once; called from another thread it is
// queued to the object's thread, and the caller waits until it has run. The object's thread must
// never wait for the caller at the same time (it keeps handling its events instead).
inline void RunOnThreadOf(QObject *object, const std::function<void()> &work) {
    if (QThread::currentThread() == object->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(object, work, Qt::BlockingQueuedConnection);
}

} // namespace pb
