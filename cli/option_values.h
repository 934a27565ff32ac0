// Reading option values into numbers and texts; a bad or missing value fails the report with a
// usage error that names the option and the accepted range.
#pragma once

#include "arguments.h"
#include "report.h"

#include <string>
#include <string_view>

namespace cli {

// A whole number in [low, high]. A missing option keeps value and fails only when required.
bool IntegerOption(const ParsedArgs &args, std::string_view name, long long low, long long high,
                   long long &value, bool required, Report &report);

// A text; a required option must be present and not empty.
bool TextOption(const ParsedArgs &args, std::string_view name, std::string &value, bool required,
                Report &report);

} // namespace cli
