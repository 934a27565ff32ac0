// Arbitrary command lines for printbench-cli (arguments separated by NUL bytes, as in argv).
// A command line is refused with a reason, or parsed into a command of the table and options
// that command takes (the module options too when it talks to a module), flags without values.
#include "arguments.h"
#include "command_table.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const cli::OptionDefinition *Find(const std::vector<cli::OptionDefinition> &options,
                                  const std::string &name) {
    for (const cli::OptionDefinition &option : options)
        if (option.name == name)
            return &option;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> args;
    std::string text(reinterpret_cast<const char *>(data), size);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    cli::ParsedArgs parsed;
    std::string error;
    if (!cli::ParseCommandLine(args, cli::Commands(), parsed, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    const cli::CommandDefinition *command = nullptr;
    if (!parsed.command.empty()) {
        command = cli::FindCommand(cli::Commands(), parsed.command);
        if (command == nullptr || cli::CommandUsageText(*command).empty())
            std::abort();
    }
    for (const auto &[name, value] : parsed.values) {
        const cli::OptionDefinition *option = Find(cli::GlobalOptions(), name);
        if (!option && command)
            option = Find(command->options, name);
        // Before a command name (or without one) the module options are taken as well.
        if (!option && (!command || command->usesModule))
            option = Find(cli::ModuleOptions(), name);
        if (option == nullptr || (!option->takesValue && !value.empty()))
            std::abort();
    }
    return 0;
}
