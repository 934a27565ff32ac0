#include "run_filter.h"

#include "time_stamps.h"

namespace results {

bool SetDateRange(const std::string *from, const std::string *to, RunFilter &filter,
                  std::string &error) {
    for (const std::string *value : {from, to}) {
        if (value == nullptr)
            continue;
        std::chrono::system_clock::time_point start;
        std::chrono::milliseconds span{};
        if (!ParseIsoUtc(*value, start, span)) {
            error =
                "'" + *value + "' is not a date (YYYY-MM-DD) or a UTC time (YYYY-MM-DDTHH:MM:SSZ)";
            return false;
        }
        // The last day, second or millisecond named by --to counts whole.
        (value == from ? filter.from : filter.before) =
            IsoUtc(value == from ? start : start + span);
    }
    return true;
}

} // namespace results
