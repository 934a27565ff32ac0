/*
 * Turns a command's parsed options into checked values and an open module. Each step gets the same
 * report for its failures, so a caller that sees false or nullptr simply returns.
 */
#include "command_context.h"

#include "exit_codes.h"
#include "option_values.h"

namespace cli {

ModuleSession *CommandContext::OpenModule() {
    ModuleChoice choice;
    if (!ReadModuleChoice(args, definition, choice, report))
        return nullptr;
    // The record begins before the module is opened, so a run that cannot be recorded stops here;
    // begun() keeps a second call from starting another record.
    if (RecordsRuns(definition) && !recording.begun() && !recording.Begin(args, report))
        return nullptr;
    if (!session_.Open(choice, report))
        return nullptr;
    return &session_;
}

bool CommandContext::Integer(std::string_view name, long long low, long long high, long long &value,
                             bool required) {
    return IntegerOption(args, name, low, high, value, required, report);
}

bool CommandContext::OutputAllowed(const std::string &path) {
    if (path != "-")
        return true;
    if (args.Has("--json")) {
        report.Fail(kExitUsage, "'-' writes the data to standard output, where --json puts its "
                                "object; give a file name");
        return false;
    }
    // Marked before the command prints, so that its lines stay out of the data.
    report.MarkDataOnStandardOutput();
    return true;
}

bool CommandContext::Text(std::string_view name, std::string &value, bool required) {
    return TextOption(args, name, value, required, report);
}

} // namespace cli
