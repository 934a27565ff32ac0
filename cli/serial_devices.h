// The serial devices of the machine: /dev/ttyUSB* and /dev/ttyACM* that exist, /dev/ttyS* that
// have a port behind them (most machines have 32 such names, few of them with a UART), and the
// stable names under /dev/serial/by-id with the device each one points at.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct SerialDevice {
    std::string path;   // /dev/ttyUSB0 ...
    std::string stable; // its /dev/serial/by-id name, or empty
};

// Sorted by path. root is "/dev" but for tests.
std::vector<SerialDevice> ListSerialDevices(const std::string &root = "/dev");

} // namespace cli
