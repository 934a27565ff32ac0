// printbench-cli: the bench's module functions for scripts and production lines.
#include "command_context.h"
#include "command_table.h"
#include "exit_codes.h"
#include "output_check.h"
#include "report.h"
#include "stop_request.h"

#include <VantorAPIEx.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// --json may come anywhere; a usage error is reported in the form the caller asked for.
bool WantsJson(const std::vector<std::string> &args) {
    for (const std::string &arg : args)
        if (arg == "--json")
            return true;
    return false;
}

// Writes the finished report and hands back its exit status, so main can return the result
// directly. The JSON form is one text on standard output; the plain form is split between the two
// streams.
int Print(const cli::Report &report, bool json) {
    if (json) {
        std::fputs(report.Json().c_str(), stdout);
    } else {
        // When the command's own data occupies standard output, the result lines move to standard
        // error so that they do not mix with it.
        std::fputs(report.Text().c_str(), report.dataOnStandardOutput() ? stderr : stdout);
        std::fflush(stdout); // the result lines come before the error, also in one merged log
        std::fputs(report.ErrorText().c_str(), stderr);
    }
    std::fflush(stdout);
    return report.exitStatus();
}

} // namespace

int main(int argc, char **argv) {
    // The program follows the user's locale like any other (and like every Qt program, which
    // sets it whether asked or not); every number it writes is formatted without it.
    std::setlocale(LC_ALL, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("printbench-cli %s\n", PS_VERSION);
        return cli::kExitSuccess;
    }
    const auto &commands = cli::Commands();
    cli::ParsedArgs parsed;
    std::string error;
    if (!cli::ParseCommandLine(args, commands, parsed, error)) {
        cli::Report report(parsed.command.empty() ? "usage" : parsed.command);
        report.Fail(cli::kExitUsage, error + " (see printbench-cli --help)");
        return Print(report, WantsJson(args));
    }
    const cli::CommandDefinition *definition = cli::FindCommand(commands, parsed.command);
    if (parsed.help || definition == nullptr) {
        const std::string group = cli::GroupUsageText(commands, parsed.command);
        std::fputs((definition       ? cli::CommandUsageText(*definition)
                    : !group.empty() ? group
                                     : cli::UsageText(commands))
                       .c_str(),
                   stdout);
        return cli::kExitSuccess;
    }
    if (const std::string *trace = parsed.Value("--trace")) {
        // Checked before any module command: a trace that cannot be written is an error, not
        // a trace that silently stays empty.
        std::string error;
        if (!cli::CheckTraceFile(*trace, error)) {
            cli::Report report(parsed.command);
            report.Fail(trace->empty() ? cli::kExitUsage : cli::kExitFile, error);
            return Print(report, parsed.Has("--json"));
        }
        setenv("VANTOR_TRACE", trace->c_str(), 1);
    }
    cli::InstallStopHandlers();
    cli::Report report(parsed.command);
    cli::CommandContext context(parsed, *definition, report);
    definition->run(context);
    context.recording.Finish(report);
    return Print(report, parsed.Has("--json"));
}
