// Counts heap allocations of the whole process (malloc, calloc, realloc, aligned forms; the
// C++ operators go through malloc) while counting is on.
#pragma once

#include <cstddef>

namespace bench {

void StartCountingAllocations();
// Stops counting; returns the allocations since the start.
size_t StopCountingAllocations();

} // namespace bench
