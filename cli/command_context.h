// What a command works with: its parsed options, its report and, once it asks, the open module.
#pragma once

#include "arguments.h"
#include "module_session.h"
#include "report.h"
#include "run_recording.h"

#include <string>
#include <string_view>

namespace cli {

class CommandContext {
  public:
    CommandContext(const ParsedArgs &args, const CommandDefinition &definition, Report &report)
        : args(args), definition(definition), report(report) {}

    // Opens the module the options name; nullptr (and the report filled) on failure. Commands
    // check their own options first, so that a usage error needs no module.
    ModuleSession *OpenModule();

    // A whole-number option in [low, high]. A missing option keeps value (and fails when
    // required); a bad one fails with a usage error.
    bool Integer(std::string_view name, long long low, long long high, long long &value,
                 bool required);
    // A text option; fails with a usage error when required and missing or empty.
    bool Text(std::string_view name, std::string &value, bool required);
    // An output path: "-" sends the data to standard output (and the command's lines to
    // standard error), which --json keeps for its object.
    bool OutputAllowed(const std::string &path);

    const ParsedArgs &args;
    const CommandDefinition &definition;
    Report &report;
    // The run's record for the results store (test, evaluate, burn); OpenModule begins it.
    RunRecording recording;

  private:
    ModuleSession session_;
};

} // namespace cli
