// Numbers as text the same way under every locale (a decimal point, never a comma), for the
// database, CSV, JSON and the report pages.
#pragma once

#include <string>

namespace results {

// The shortest text that reads back as the same double ("0.1", "131.25", "1e-07").
std::string ExactNumber(double value);
// Fixed decimals ("97.50").
std::string FixedNumber(double value, int decimals);
// A number read back from the database or a file; false for anything that is not one whole.
bool ReadNumber(const std::string &text, double &value);

} // namespace results
