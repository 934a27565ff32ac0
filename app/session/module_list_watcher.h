// Keeps the list of modules that can be opened up to date while it is shown: the folders where
// serial ports and modules appear (/dev, the USB bus folders, the folders of the configured
// COM paths and virtual module sockets) are watched by the kernel's file notification, and a
// change is followed by a new discovery on the opening worker. Nothing polls.
#pragma once

#include "../shell/connect_request.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <mutex>

namespace pb {

class ModuleOpening;

class ModuleListWatcher : public QObject {
    Q_OBJECT
  public:
    // tryLock: the module lock if no operation holds it now (else an unlocked lock: the
    // discovery waits for the next change or a short while); openNames: the opened-device list.
    using TryLock = std::function<std::unique_lock<std::mutex>()>;
    ModuleListWatcher(ModuleOpening &opening, TryLock tryLock,
                      std::function<QStringList()> openNames, QObject *parent = nullptr);

    QStringList watchedFolders() const { return watcher_.directories(); }

  signals:
    // A new list, with the open modules marked, after a change in a watched folder.
    void modulesChanged(const QList<pb::FoundModule> &modules);

  private:
    void Discover();

    ModuleOpening &opening_;
    TryLock tryLock_;
    std::function<QStringList()> openNames_;
    QFileSystemWatcher watcher_;
    QTimer settle_; // a burst of changes (a device node and its links) gives one discovery
    bool discovering_ = false;
};

} // namespace pb
