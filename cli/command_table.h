// The commands of printbench-cli and the options each one takes.
#pragma once

#include "arguments.h"

#include <vector>

namespace cli {

const std::vector<CommandDefinition> &Commands();

} // namespace cli
