/*
 * Parses the command line against tables of commands and options, and builds the usage texts
 * largely from the same tables. ParseCommandLine goes through the arguments once, from left to
 * right: until a command is found, options are looked up among the global and module ones, and
 * afterwards in the command's own list as well. Options seen early are therefore checked again
 * when the command is known. That check compares the addresses of option definitions, so the
 * tables must stay in place while parsing runs.
 */
#include "arguments.h"

#include <algorithm>

namespace cli {

// Returns nullptr when the option was not given. An option without a value, or one given as
// "--port=", yields a pointer to an empty string, so test the pointer for presence. It points into
// values and is valid no longer than that entry.
const std::string *ParsedArgs::Value(std::string_view name) const {
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

const std::vector<OptionDefinition> &GlobalOptions() {
    // Built once and kept, because Lookup returns pointers into this list and ParseCommandLine
    // compares them; a fresh list per call would break that comparison.
    static const std::vector<OptionDefinition> options = {
        {"--json", false, ""},
        {"--trace", true, "FILE"},
        {"--help", false, ""},
    };
    return options;
}

const std::vector<OptionDefinition> &ModuleOptions() {
    // Kept static for the same reason as the global options.
    static const std::vector<OptionDefinition> options = {
        {"--usb", true, "N"},         {"--udisk", true, "N"},
        {"--com", true, "N"},         {"--port", true, "PATH"},
        {"--baud", true, "RATE"},     {"--packet-size", true, "CODE"},
        {"--address", true, "HEX8"},  {"--password", true, "HEX8"},
        {"--usb-port", true, "PATH"}, {"--udisk-port", true, "PATH"},
    };
    return options;
}

namespace {

const OptionDefinition *FindOption(const std::vector<OptionDefinition> &options,
                                   std::string_view name) {
    for (const OptionDefinition &option : options)
        if (option.name == name)
            return &option;
    return nullptr;
}

// A command's own options come first: `set --baud` is the new rate, not the link's.
const OptionDefinition *Lookup(const CommandDefinition *command, std::string_view name) {
    // Global options are matched before the command's own, so a command cannot give --json or
    // --trace another meaning.
    if (const OptionDefinition *option = FindOption(GlobalOptions(), name))
        return option;
    // Before the command is known, module options are accepted provisionally; ParseCommandLine
    // confirms them later.
    if (command == nullptr)
        return FindOption(ModuleOptions(), name);
    if (const OptionDefinition *option = FindOption(command->options, name))
        return option;
    return command->usesModule ? FindOption(ModuleOptions(), name) : nullptr;
}

// The second words of the commands named "<group> <word>", comma-separated; empty when group
// names no group.
std::string GroupWords(const std::vector<CommandDefinition> &commands, const std::string &group) {
    std::string words;
    // The size test demands at least one character after the space and keeps the index in range.
    // The space test stops "result" from matching "results list".
    for (const CommandDefinition &command : commands)
        if (command.name.size() > group.size() + 1 &&
            command.name.substr(0, group.size()) == group && command.name[group.size()] == ' ')
            words +=
                (words.empty() ? "" : ", ") + std::string(command.name.substr(group.size() + 1));
    return words;
}

} // namespace

const CommandDefinition *FindCommand(const std::vector<CommandDefinition> &commands,
                                     std::string_view name) {
    // The match is exact, and the result points into commands, which must outlive it.
    for (const CommandDefinition &command : commands)
        if (command.name == name)
            return &command;
    return nullptr;
}

bool Repeatable(std::string_view name) {
    return name == "--usb-port";
}

// Returns false with error set at the first argument that does not fit; parsed may then be partly
// filled. True means either a command was found or help was asked for. Required options and the
// number of operands are not checked here, so true does not promise that they are present.
bool ParseCommandLine(const std::vector<std::string> &args,
                      const std::vector<CommandDefinition> &commands, ParsedArgs &parsed,
                      std::string &error) {
    parsed = ParsedArgs{};
    parsed.given = args;
    const CommandDefinition *command = nullptr;
    std::vector<std::string> early; // options seen before the command name
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Parsing goes on after a help request, so a later mistake is still reported as an error.
        if (arg == "-h") {
            parsed.help = true;
            continue;
        }
        // Takes what does not look like a long option: a command name, an operand or a mistake. A
        // bare "--" also comes here and is refused; it does not end the options.
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            if (command != nullptr && !command->operands.empty() && !arg.empty() && arg[0] != '-') {
                parsed.operands.push_back(arg);
                continue;
            }
            // Reached with a command only when it takes no operands or the argument cannot be one;
            // without a command, a leading dash rules out a command name.
            if (command != nullptr || (!arg.empty() && arg[0] == '-')) {
                error = "unexpected argument '" + arg + "'";
                return false;
            }
            std::string name = arg;
            command = FindCommand(commands, name);
            // A command group ("results list"): the group's name, then the command's own.
            if (command == nullptr) {
                // A full command name was tried first, so a group matters only if no command has
                // that very name.
                const std::string words = GroupWords(commands, arg);
                if (!words.empty()) {
                    // The assignment inside the call leaves the two-word name in name, which is
                    // stored as parsed.command below. The second word must follow directly: in
                    // "results --json list" the lookup tries "results --json" and fails.
                    if (i + 1 < args.size())
                        command = FindCommand(commands, name = arg + " " + args[i + 1]);
                    // "results --help": the group's commands with their options.
                    if (command == nullptr && i + 1 < args.size() &&
                        (args[i + 1] == "--help" || args[i + 1] == "-h")) {
                        // Here parsed.command holds the group's name, which FindCommand does not
                        // know; GroupUsageText is the function that takes it. The remaining
                        // arguments are not looked at.
                        parsed.command = arg;
                        parsed.help = true;
                        return true;
                    }
                    if (command == nullptr) {
                        error = "command '" + arg + "' needs one of: " + words;
                        return false;
                    }
                    // Consumes the second word, which would otherwise be read as an operand or an
                    // unexpected argument.
                    ++i;
                }
            }
            if (command == nullptr) {
                error = "unknown command '" + arg + "'";
                return false;
            }
            parsed.command = name;
            // Options given before the command name must mean the same for this command.
            for (const std::string &earlyName : early) {
                const OptionDefinition *option = Lookup(command, earlyName);
                // Compares addresses, not names. In "--baud 9600 set", the early lookup found the
                // module's --baud but the command has its own, so the option is refused. It is
                // also refused when the command does not use a module, as the lookup then finds
                // nothing.
                if (option == nullptr || option != Lookup(nullptr, earlyName)) {
                    error = "option '" + earlyName + "' does not apply to command '" + name +
                            "' (or belongs after it)";
                    return false;
                }
            }
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        // Splits at the first '=', so "--trace=a=b" has the value "a=b".
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        const OptionDefinition *option = Lookup(command, name);
        if (option == nullptr) {
            error = "unknown option '" + name + "'" +
                    (command ? " for command '" + std::string(command->name) + "'" : "");
            return false;
        }
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option '" + name + "' needs a value (" + std::string(option->help) + ")";
                return false;
            }
            // The next argument is taken whatever it looks like: "--trace --json" names a file
            // "--json" and does not switch on JSON output.
            value = args[++i];
        } else if (!option->takesValue && inlineValue) {
            error = "option '" + name + "' takes no value";
            return false;
        }
        // Help is kept as a flag and not stored in values, so giving it twice is no error.
        if (name == "--help") {
            parsed.help = true;
            continue;
        }
        // emplace keeps an existing entry. After "--usb-port 1-1 --usb-port 1-2", values holds
        // 1-1, while repeated holds both in the order given.
        if (!parsed.values.emplace(name, value).second && !Repeatable(name)) {
            error = "option '" + name + "' given twice";
            return false;
        }
        if (Repeatable(name))
            parsed.repeated[name].push_back(value);
        // Remembered for the check made once the command is known.
        if (command == nullptr)
            early.push_back(name);
    }
    if (command == nullptr) {
        // Help without a command is a success with parsed.command left empty.
        if (parsed.help)
            return true;
        error = "no command given";
        return false;
    }
    return true;
}

namespace {

void AppendOptions(std::string &text, const std::vector<OptionDefinition> &options) {
    for (const OptionDefinition &option : options) {
        // An optional option is put in brackets, such as " [--trace FILE]"; a required one stands
        // without them.
        text += option.required ? " " : " [";
        text += option.name;
        if (option.takesValue) {
            text += ' ';
            text += option.help;
        }
        if (!option.required)
            text += ']';
    }
}

// One line per option that is required or has a value without it.
void AppendOptionLines(std::string &text, const std::vector<OptionDefinition> &options) {
    for (const OptionDefinition &option : options) {
        if (!option.required && option.fallback.empty())
            continue;
        std::string line = "  ";
        line += option.name;
        if (option.takesValue) {
            line += ' ';
            line += option.help;
        }
        // Pads to column 28 but keeps at least one space: a 7-character line grows to 28, a
        // 30-character one to 31.
        line.resize(std::max<size_t>(line.size() + 1, 28), ' ');
        line += option.required ? "required" : "default: ";
        line += option.fallback;
        text += line + '\n';
    }
}

} // namespace

std::string CommandUsageText(const CommandDefinition &command) {
    std::string text = "usage: printbench-cli [--json] [--trace FILE] ";
    text += command.name;
    if (!command.operands.empty()) {
        text += ' ';
        text += command.operands;
    }
    AppendOptions(text, command.options);
    // This block is fixed text and not built from ModuleOptions, so a change to that table has to
    // be repeated here and in UsageText.
    if (command.usesModule)
        text += "\n       module: [--usb N | --udisk N | --usb-port PATH | --udisk-port PATH | "
                "--com N |\n               --port PATH] [--baud RATE] [--packet-size CODE] "
                "[--address HEX8]\n               [--password HEX8]";
    text += "\n  ";
    text += command.summary;
    text += '\n';
    AppendOptionLines(text, command.options);
    return text;
}

std::string GroupUsageText(const std::vector<CommandDefinition> &commands,
                           const std::string &group) {
    std::string text;
    // rfind with position 0 is a prefix test, and the added space keeps out names that merely
    // begin with the same letters. The result is empty when no command belongs to the group.
    for (const CommandDefinition &command : commands)
        if (command.name.rfind(group + " ", 0) == 0)
            text += (text.empty() ? "" : "\n") + CommandUsageText(command);
    return text;
}

std::string UsageText(const std::vector<CommandDefinition> &commands) {
    std::string text = "usage: printbench-cli [--json] [--trace FILE] <command> [options]\n"
                       "Fingerprint module bench for scripts and production lines.\n\n"
                       "commands:\n";
    for (const CommandDefinition &command : commands) {
        std::string line = "  ";
        line += command.name;
        // resize also shortens: with the two leading spaces, a name of up to 19 characters keeps a
        // gap before its summary, and one over 20 would be cut.
        line.resize(22, ' ');
        text += line;
        text += command.summary;
        text += '\n';
    }
    // The defaults, ranges and exit codes below are written out by hand, so they must be kept in
    // step with the code that applies them.
    text += "\nmodule options (commands that talk to a module):\n"
            "  --usb N | --udisk N   the N-th (from 0) USB or UDisk module\n"
            "  --usb-port PATH       the USB module at a USB port, e.g. 1-1.4 (see 'ports');\n"
            "  --udisk-port PATH     an empty fixture shifts no other one\n"
            "  --com N               serial port COM N (1..16): $VANTOR_COM<N>, else "
            "/dev/ttyUSB<N-1>\n"
            "  --port PATH           a serial port by its path, e.g. /dev/ttyACM0 or a "
            "/dev/serial/by-id name\n"
            "  --baud RATE           9600, 19200, 38400, 57600 or 115200 (default: the rate the "
            "port\n"
            "                        answered at last time, then 57600, 115200, 38400, 19200, "
            "9600)\n"
            "  --packet-size CODE    0..3 = 32, 64, 128, 256 bytes per data packet (default: 2)\n"
            "  --address HEX8        module address (default: FFFFFFFF)\n"
            "  --password HEX8       module password (default: $PRINTBENCH_PASSWORD, else "
            "5A3C9E71)\n"
            "Without --usb, --udisk, --com or --port the first USB module is used, else the first "
            "UDisk\nmodule.\n\n"
            "global options:\n"
            "  --json                one JSON object on standard output\n"
            "  --trace FILE          append every frame to FILE (password bytes hidden)\n"
            "A FILE of '-' is standard input where a file is read, standard output where one is "
            "written.\n\n"
            "Run 'printbench-cli <command> --help' for a command's options and defaults.\n"
            "Exit status: 0 success, 1 refused, 2 usage, 3 file, 4 no module, 5 module busy,\n"
            "6 station test failed, 7 station test left a change unknown (run it again),\n"
            "11-19 library failure -1..-9, 33-63 module code 1-31 (32 + code), 64-70 module "
            "code\n240-246 (code - 176), 99 other code, 130 stopped.\n";
    return text;
}

} // namespace cli
