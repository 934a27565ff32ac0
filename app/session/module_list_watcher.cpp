#include "module_list_watcher.h"

#include "../shell/module_discovery.h"
#include "module_opening.h"
#include "opening/module_names.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <memory>

namespace pb {

namespace {

// Nodes of a plugged device and its links come within a few milliseconds of each other.
constexpr int kSettleMs = 150;
// While an operation holds the module the discovery is tried again after this long.
constexpr int kBusyRetryMs = 1000;
// Where real modules and serial adapters appear.
constexpr const char *kDeviceFolders[] = {"/dev", "/dev/serial/by-id", "/dev/bus/usb"};
constexpr const char *kVirtualModuleVariables[] = {"VANTOR_VIRTUAL_USB", "VANTOR_VIRTUAL_UDISK"};

QStringList FoldersToWatch() {
    QSet<QString> folders;
    for (const char *folder : kDeviceFolders)
        folders.insert(folder);
    QDir usbBus("/dev/bus/usb");
    for (const QString &bus : usbBus.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders.insert(usbBus.filePath(bus));
    for (int com = benchcore::kFirstCom; com <= benchcore::kLastCom; ++com)
        folders.insert(
            QFileInfo(QString::fromStdString(benchcore::SerialPortPath(com))).absolutePath());
    for (const char *variable : kVirtualModuleVariables)
        for (const QString &socket : qEnvironmentVariable(variable).split(':', Qt::SkipEmptyParts))
            folders.insert(QFileInfo(socket).absolutePath());
    QStringList existing;
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir())
            existing << folder;
    return existing;
}

} // namespace

ModuleListWatcher::ModuleListWatcher(ModuleOpening &opening, TryLock tryLock,
                                     std::function<QStringList()> openNames, QObject *parent)
    : QObject(parent), opening_(opening), tryLock_(std::move(tryLock)),
      openNames_(std::move(openNames)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &ModuleListWatcher::Discover);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    const QStringList folders = FoldersToWatch();
    if (!folders.isEmpty())
        watcher_.addPaths(folders);
}

void ModuleListWatcher::Discover() {
    if (discovering_) {
        settle_.start(); // a change during the discovery: once more after it
        return;
    }
    discovering_ = true;
    auto found = std::make_shared<QList<FoundModule>>();
    auto counted = std::make_shared<bool>(false);
    QPointer<ModuleListWatcher> self(this);
    opening_.post(
        [tryLock = tryLock_, found, counted](const benchcore::OpeningControl &) {
            // Counting talks to the links: only while no operation uses a module.
            std::unique_lock<std::mutex> lock = tryLock();
            if (!lock.owns_lock())
                return;
            *found = DiscoverModules();
            *counted = true;
        },
        [self, found, counted] {
            if (!self)
                return;
            self->discovering_ = false;
            if (!*counted) {
                self->settle_.start(kBusyRetryMs); // the module was in use
                return;
            }
            MarkOpenModules(*found, self->openNames_());
            emit self->modulesChanged(*found);
        });
}

} // namespace pb
