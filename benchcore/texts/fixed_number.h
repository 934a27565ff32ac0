// Numbers in files and machine-readable output: always a '.' before the decimals and no digit
// grouping, whatever the locale (a program that called setlocale, as every Qt program does,
// would otherwise write "0,00" under a decimal-comma locale, which is not JSON and breaks CSV).
#pragma once

#include <string>

namespace benchcore {

// value with exactly `decimals` digits after the point (0 to 17), rounded half away from zero
// as printf does; "nan", "inf" and "-inf" for values that are not finite.
std::string FixedNumber(double value, int decimals);

// The shortest text that reads back as the same double ("%g"-like, but never locale-bound).
std::string ShortestNumber(double value);

} // namespace benchcore
