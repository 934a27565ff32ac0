// The process's one emulated /sys and /dev (umockdev testbed). It must exist before the first
// libusb or library call, and there is only one per process: libusb's process-wide context
// keeps the devices it has seen, so every test adds its own devices and removes them again.
#pragma once

#include "ioctl_handler.h"

#include <string>

namespace emulated {

class Testbed {
  public:
    // Creates the testbed on first use.
    static Testbed &Process();
    // Removes the testbed's folders at the end of the program (umockdev leaves them otherwise).
    static void EndProcess();

    // True when the process runs on the emulated kernel interfaces (the preload is active).
    bool active() const;
    // Why it is not active, for a skip message.
    std::string inactiveReason() const;

    // Adds a device from umockdev's text form and announces it ("add" event). Returns its
    // sysfs path, or an empty string (with the parse error in *error).
    std::string addDevice(const std::string &description, std::string *error);
    // Announces the removal ("remove" event) and takes the device out of /sys and /dev.
    void removeDevice(const std::string &sysPath);

    bool attach(const std::string &devnode, IoctlHandler &handler);
    void detach(const std::string &devnode);

    // The folder that stands for / in the emulated view (its dev/ is the emulated /dev).
    std::string root() const;

  private:
    Testbed();
    UMockdevTestbed *testbed_;
};

} // namespace emulated
