// What the Connect dialog offers and what the operator chooses in it.
#pragma once

#include <QHash>
#include <QString>

namespace pb {

// One module found on this machine.
struct FoundModule {
    int deviceType = 0; // 0 USB, 1 COM, 2 UDisk
    int index = 0;      // the device id for USB and UDisk, the COM index (COM1 = 0) for COM
    QString name;       // the name the opened-device list gives it: USB_No.0, Dev_COM3, ...
    QString detail;     // what the operator sees beside the name (the port's device path)
    bool open = false;  // already in the opened-device list
};

// The module to open, with the address and password to open it with.
struct ConnectRequest {
    FoundModule module;
    QString address;       // 8 hexadecimal digits
    QString password;      // 8 hexadecimal digits; never logged or shown
    bool remember = false; // keep the password for this user
    // Offered only: the remembered passwords by module key (remembered_password.h); choosing a
    // module fills in its own, or the password above when it has none.
    QHash<QString, QString> remembered;
};

} // namespace pb
