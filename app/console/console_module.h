// What the command console needs of the bench: the module the operator selected, and one
// exchange at a time on it with the module held, so that no other operation talks to it
// meanwhile and it cannot be closed under the console.
#pragma once

#include "VantorAPIEx.h"

#include <QString>
#include <atomic>
#include <functional>

namespace pb::console {

enum class HoldResult {
    Ran,    // the exchange ran on the module
    Gone,   // the module is no longer listed (closed since)
    NoLink, // its link could not be opened
    Stopped // stop was set while another operation held the module
};

class ConsoleModule {
  public:
    virtual ~ConsoleModule() = default;
    // On the dialog's thread: the name and address of the selected module; false when none
    // is selected.
    virtual bool Selected(QString *name, unsigned int *address) = 0;
    // On a worker: waits while another operation uses the module listed under name (giving up
    // once stop is set), opens its link and runs exchange with its handle and address.
    virtual HoldResult Run(const QString &name, const std::atomic<bool> &stop,
                           const std::function<void(DeviceHandle, unsigned int)> &exchange) = 0;
};

} // namespace pb::console
