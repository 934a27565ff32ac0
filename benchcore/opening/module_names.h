// The names a bench gives the modules it opens, the path a serial port number stands for, and
// the rates a serial port is tried at.
#pragma once

#include <string>
#include <vector>

namespace benchcore {

// Serial ports are numbered COM1 to COM16.
constexpr int kFirstCom = 1;
constexpr int kLastCom = 16;
// The library takes a serial rate as a multiple of this.
constexpr int kBaudUnit = 9600;
// The multiple the library opens USB and UDisk modules with (they ignore it).
constexpr int kBlockLinkBaudMultiple = 6;
// The packet-size code (128 bytes) a module is opened with unless told otherwise.
constexpr int kDefaultPacketSizeCode = 2;

// Baud multiples in the order a serial port is tried: the modules' default rate (57600)
// first, then 115200, 38400, 19200 and 9600.
inline constexpr int kBaudTrialOrder[] = {6, 12, 4, 2, 1};

// The rates to try on a serial port: `first` (a rate that answered before; 0 = none), then
// the trial order without it.
std::vector<int> SerialTrialRates(int first = 0);

// "USB_No.<index>", "UDisk_No.<index>" or "Dev_COM<COM number>" by the library's device type;
// empty for another type.
std::string ModuleName(int deviceType, int number);

// The device path the library opens for COM n (1..16): VANTOR_COM<n> when set, else
// /dev/ttyUSB<n-1>, as the library itself says; empty for a number outside 1..16.
std::string SerialPortPath(int com);

} // namespace benchcore
