// The template length of the commands that move templates between the module and files:
// --sensor-type names the sensor (as the program's sensor type box does), --template-length
// gives the bytes directly. The library is told the length before the first transfer.
#pragma once

#include "arguments.h"
#include "report.h"
#include "templates/sensor_types.h"

namespace cli {

// Reads the two options (at most one of them, or both agreeing), sets the library's length and
// gives it in length. Without either the library's length stays (512 unless changed). On a bad
// value fails the report with a usage error.
bool ApplyTemplateLength(const ParsedArgs &args, Report &report, int &length);

// The sensor type --sensor-type names, or nullptr without the option. A name that is no sensor
// type fails the report with a usage error and returns false.
bool ReadSensorType(const ParsedArgs &args, Report &report, const benchcore::SensorType *&type);

// A usage text for the two options, shown in help.
const char *TemplateLengthHelp();

} // namespace cli
