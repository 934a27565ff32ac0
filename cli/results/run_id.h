// The key of one run: a random (version 4) UUID, so that stations never need to agree on
// numbers and a record sent twice is recognised as the same run.
#pragma once

#include <string>

namespace results {

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" from the kernel's random source; empty when that
// cannot be read.
std::string NewRunId();

} // namespace results
