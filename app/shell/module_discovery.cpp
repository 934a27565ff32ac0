#include "module_discovery.h"

#include "device_entry.h"

#include "opening/module_names.h"

#include <QFileInfo>

namespace pb {

namespace {

QString NameOf(int deviceType, int number) {
    return QString::fromStdString(benchcore::ModuleName(deviceType, number));
}

} // namespace

QList<FoundModule> DiscoverModules() {
    QList<FoundModule> found;
    int count = 0;
    if (PSGetUSBDevNum(&count) == 0)
        for (int id = 0; id < count; ++id)
            found.push_back({kDeviceUsb, id, NameOf(kDeviceUsb, id), "USB"});
    count = 0;
    if (PSGetUDiskNum(&count) == 0)
        for (int id = 0; id < count; ++id)
            found.push_back({kDeviceUDisk, id, NameOf(kDeviceUDisk, id), "UDisk"});
    for (int port = benchcore::kFirstCom; port <= benchcore::kLastCom; ++port) {
        const QString path = QString::fromStdString(benchcore::SerialPortPath(port));
        // A symbolic link to a pseudo-terminal counts when what it names exists.
        if (QFileInfo::exists(path))
            found.push_back({kDeviceCom, port - 1, NameOf(kDeviceCom, port),
                             QString("COM%1  %2").arg(port).arg(path)});
    }
    return found;
}

void MarkOpenModules(QList<FoundModule> &modules, const QStringList &openNames) {
    for (FoundModule &module : modules)
        module.open = openNames.contains(module.name);
}

} // namespace pb
