// Finds the modules that can be opened: every USB and UDisk module the library counts and every
// serial port COM1 to COM16 whose device path exists.
#pragma once

#include "connect_request.h"

#include <QList>
#include <QStringList>

namespace pb {

// USB modules first, then UDisk modules, then serial ports, each in number order. It talks to
// the links: run it where no operation uses a module at the same time.
QList<FoundModule> DiscoverModules();

// Marks the modules whose names are in `openNames` (the opened-device list) as open.
void MarkOpenModules(QList<FoundModule> &modules, const QStringList &openNames);

} // namespace pb
