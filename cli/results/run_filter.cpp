/*
 * Turns the two optional date texts into the half-open range of start times that a filter holds.
 */
#include "run_filter.h"

#include "time_stamps.h"

namespace results {

bool SetDateRange(const std::string *from, const std::string *to, RunFilter &filter,
                  std::string &error) {
    const std::string *const values[] = {from, to};
    for (int i = 0; i < 2; ++i) {
        const std::string *value = values[i];
        // A bound that was not given leaves the filter's own value as it was.
        if (value == nullptr)
            continue;
        std::chrono::system_clock::time_point start;
        std::chrono::milliseconds span{};
        // For a --to of 2027-01-03 the start is that midnight and the span a day, so before
        // becomes the midnight of 2027-01-04.
        if (!ParseIsoUtc(*value, start, span)) {
            error =
                "'" + *value + "' is not a date (YYYY-MM-DD) or a UTC time (YYYY-MM-DDTHH:MM:SSZ)";
            return false;
        }
        // The last day, second or millisecond named by --to counts whole.
        const bool isFrom = i == 0;
        (isFrom ? filter.from : filter.before) = IsoUtc(isFrom ? start : start + span);
    }
    return true;
}

} // namespace results
