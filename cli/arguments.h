// The command line: global options, a command name and that command's options, in any order
// after the program name. Every option is checked against the command's list, so a typo is a
// usage error and never silently ignored.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct OptionDefinition {
    constexpr OptionDefinition(std::string_view name, bool takesValue, std::string_view help,
                               bool required = false, std::string_view fallback = {})
        : name(name), takesValue(takesValue), help(help), required(required), fallback(fallback) {}

    std::string_view name; // with the leading "--"
    bool takesValue;
    std::string_view help;     // "N", "FILE" ... for the usage text, empty for flags
    bool required;             // shown without brackets; the command refuses to run without it
    std::string_view fallback; // the value without the option, for the usage text
};

constexpr bool kRequired = true;

class CommandContext;
// What runs a command once its options are parsed.
using CommandFunction = void (*)(CommandContext &);

struct CommandDefinition {
    std::string_view name;
    CommandFunction run; // never null: a command in the table runs
    std::string_view summary;
    std::vector<OptionDefinition> options;
    bool usesModule; // accepts the module options (--usb, --com, --password ...)
    // Words after the command that are not options ("compare RUN RUN" of evaluate), for the
    // usage text; empty when the command takes none.
    std::string_view operands = {};
};

// Options that may be given more than once (a station's fixtures); every other option once.
bool Repeatable(std::string_view name);

struct ParsedArgs {
    std::string command;
    std::map<std::string, std::string, std::less<>> values; // option name -> value ("" for flags)
    std::vector<std::string> operands;                      // in the order given
    // Every value of a repeatable option, in order (values holds the first).
    std::map<std::string, std::vector<std::string>, std::less<>> repeated;
    // The arguments as given, without the program name: what a command passes on.
    std::vector<std::string> given;
    bool help = false;

    bool Has(std::string_view name) const { return values.find(name) != values.end(); }
    const std::string *Value(std::string_view name) const;
};

// Options every command takes, and the options of commands that talk to a module.
const std::vector<OptionDefinition> &GlobalOptions();
const std::vector<OptionDefinition> &ModuleOptions();

// Parses argv[1..]. On failure returns false with a one-line reason in error.
bool ParseCommandLine(const std::vector<std::string> &args,
                      const std::vector<CommandDefinition> &commands, ParsedArgs &parsed,
                      std::string &error);

const CommandDefinition *FindCommand(const std::vector<CommandDefinition> &commands,
                                     std::string_view name);

// Usage text: all commands, or one command with its options.
std::string UsageText(const std::vector<CommandDefinition> &commands);
std::string CommandUsageText(const CommandDefinition &command);
// The usage texts of a group's commands ("results": results list, results export ...); empty
// when group names none.
std::string GroupUsageText(const std::vector<CommandDefinition> &commands,
                           const std::string &group);

} // namespace cli
