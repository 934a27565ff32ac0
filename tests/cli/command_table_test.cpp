// The one command table: every command the help lists has a runner, and the help lists every
// command that runs, each once.
#include "arguments.h"
#include "command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace cli {
namespace {

// The command names of the general help: the lines of its "commands:" block, each a name
// padded to the summary's column (a group's commands are two words: "results list").
std::multiset<std::string> NamesInHelp(const std::string &help) {
    std::multiset<std::string> names;
    std::istringstream lines(help);
    std::string line;
    bool inCommands = false;
    while (std::getline(lines, line)) {
        if (line == "commands:") {
            inCommands = true;
            continue;
        }
        if (!inCommands)
            continue;
        if (line.empty())
            break;
        const size_t start = line.find_first_not_of(' ');
        const size_t gap = line.find("  ", start);
        names.insert(line.substr(start, gap - start));
    }
    return names;
}

std::vector<std::string> Words(const std::string &name) {
    std::vector<std::string> words;
    std::istringstream in(name);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

TEST(CommandTable, HelpListsExactlyTheCommandsThatRun) {
    std::multiset<std::string> running;
    for (const CommandDefinition &command : Commands()) {
        EXPECT_NE(command.run, nullptr) << command.name << " is listed but has no runner";
        if (command.run != nullptr)
            running.insert(std::string(command.name));
    }
    EXPECT_GT(running.size(), 0u);
    EXPECT_EQ(NamesInHelp(UsageText(Commands())), running);
}

TEST(CommandTable, EveryListedCommandParsesToItsOwnRunner) {
    for (const std::string &name : NamesInHelp(UsageText(Commands()))) {
        ParsedArgs parsed;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(Words(name), Commands(), parsed, error))
            << name << ": " << error;
        const CommandDefinition *definition = FindCommand(Commands(), parsed.command);
        ASSERT_NE(definition, nullptr) << name;
        EXPECT_EQ(definition->name, name);
        EXPECT_NE(definition->run, nullptr) << name;
    }
}

} // namespace
} // namespace cli
