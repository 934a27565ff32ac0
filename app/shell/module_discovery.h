// Finds the modules that can be opened: every USB and UDisk module the library counts and every
// serial port COM1 to COM16 whose device path exists.
#pragma once

#include "connect_request.h"

#include <QList>

namespace pb {

// The device path that COM n (1..16) opens: VANTOR_COM<n> when set, else /dev/ttyUSB<n-1>.
QString SerialPortPath(int portNumber);

// USB modules first, then UDisk modules, then serial ports, each in number order.
QList<FoundModule> DiscoverModules();

} // namespace pb
