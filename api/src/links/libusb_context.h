// The one libusb context of the process.
#pragma once

#include <libusb.h>

namespace vantor {

// Created on first use (thread-safe) and released when the library is unloaded, which also
// stops libusb's own event thread before the code goes away. nullptr when libusb could not be
// initialised (for example no USB device file system): then no USB module is ever found.
libusb_context *SharedLibusbContext();

} // namespace vantor
