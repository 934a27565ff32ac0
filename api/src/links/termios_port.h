// A serial port on a tty device through POSIX termios: 8 data bits, no parity, two stop bits,
// raw bytes, held exclusively while open.
#pragma once

#include "links/link.h"

#include <memory>
#include <string>

namespace vantor {

// Path of COM n: the environment variable VANTOR_COM<n> when set, else /dev/ttyUSB<n-1>.
std::string SerialPathOfPort(int portNumber);

// Opens the tty at `path` at `baud` bits per second; nullptr when it does not exist, is held
// by another link, or does not take the line settings.
std::unique_ptr<SerialPort> OpenTermiosPort(const std::string &path, int baud);

} // namespace vantor
