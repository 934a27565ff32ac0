/*
 * Asks the library for its USB and UDisk counts, then tests sixteen serial paths, and returns one
 * record per candidate. A serial record means only that the path exists, not that a module answers
 * there.
 */
#include "module_discovery.h"

#include "device_entry.h"

#include <QFileInfo>
#include <cstdlib>

namespace pb {

QString SerialPortPath(int portNumber) {
    const QByteArray variable = "VANTOR_COM" + QByteArray::number(portNumber);
    if (const char *path = std::getenv(variable.constData()); path != nullptr && path[0] != '\0')
        return QString::fromLocal8Bit(path);
    // COM numbers start at 1 and these device names at 0, so COM1 is /dev/ttyUSB0.
    return QString("/dev/ttyUSB%1").arg(portNumber - 1);
}

QList<FoundModule> DiscoverModules() {
    QList<FoundModule> found;
    int count = 0;
    if (PSGetUSBDevNum(&count) == 0)
        for (int id = 0; id < count; ++id)
            found.push_back({kDeviceUsb, id, QString("USB_No.%1").arg(id), "USB"});
    count = 0;
    if (PSGetUDiskNum(&count) == 0)
        for (int id = 0; id < count; ++id)
            found.push_back({kDeviceUDisk, id, QString("UDisk_No.%1").arg(id), "UDisk"});
    // The record holds port - 1: COM3 is stored as index 2, the form OpenModule puts into
    // m.comIndex.
    for (int port = 1; port <= 16; ++port) {
        const QString path = SerialPortPath(port);
        // A symbolic link to a pseudo-terminal counts when what it names exists.
        if (QFileInfo::exists(path))
            found.push_back({kDeviceCom, port - 1, QString("Dev_COM%1").arg(port),
                             QString("COM%1  %2").arg(port).arg(path)});
    }
    return found;
}

} // namespace pb
