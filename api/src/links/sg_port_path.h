// The USB port a UDisk module's SCSI generic node sits on, from sysfs: /sys/class/scsi_generic/
// sgN/device leads to the SCSI device below the USB device that carries it, whose name is its
// port path ("1-1.4").
#pragma once

#include <string>

namespace vantor {

// The last component of a resolved sysfs path that is a USB device's name (bus-port[.port]...),
// e.g. "1-1.4" of ".../usb1/1-1/1-1.4/1-1.4:1.0/host3/target3:0:0/3:0:0:0"; empty if none.
std::string UsbPortOfDevicePath(const std::string &resolved);

// The port path of the node /dev/sgN (by its name); empty when sysfs does not tell.
std::string SgNodePortPath(const std::string &node);

} // namespace vantor
