// UTC time stamps as the results store keeps them: ISO 8601 text that sorts in time order.
#pragma once

#include <chrono>
#include <string>

namespace results {

// "2027-01-03T07:40:52.123Z".
std::string IsoUtc(std::chrono::system_clock::time_point when);
inline std::string IsoUtcNow() {
    return IsoUtc(std::chrono::system_clock::now());
}

// Reads "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SSZ" or "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC, a real date
// and time) into its start and the length of the time it names (a day, a second, a
// millisecond). False for anything else.
bool ParseIsoUtc(const std::string &text, std::chrono::system_clock::time_point &start,
                 std::chrono::milliseconds &span);

} // namespace results
