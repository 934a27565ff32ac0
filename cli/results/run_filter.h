// Which runs a listing, an export or a report takes. Every field is optional; the given ones
// must all match. Values are bound to the query, never written into its text.
#pragma once

#include <optional>
#include <string>

namespace results {

struct RunFilter {
    std::optional<std::string> runId, moduleId, station, product, plan, verdict, command;
    // Start times from (inclusive) and before (exclusive), in the stored form (IsoUtc), so that
    // a plain text comparison orders them under any collation.
    std::optional<std::string> from, before;
};

// Sets from/before of a filter from the user's --from/--to: a day or an ISO time stamp in UTC;
// a --to day counts whole. False with a reason for anything else.
bool SetDateRange(const std::string *from, const std::string *to, RunFilter &filter,
                  std::string &error);

} // namespace results
