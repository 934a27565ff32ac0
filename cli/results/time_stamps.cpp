/*
 * Converts between clock time points and fixed-width UTC text. Parsing first checks the date by
 * itself, then lets the text's length choose the form, and last builds the start time. It uses
 * timegm and gmtime_r throughout, so the machine's time zone has no effect.
 */
#include "time_stamps.h"

#include <cstdio>
#include <ctime>

namespace results {

namespace {

constexpr int kDayLength = 10;          // YYYY-MM-DD
constexpr int kSecondsLength = 20;      // YYYY-MM-DDTHH:MM:SSZ
constexpr int kMillisecondsLength = 24; // YYYY-MM-DDTHH:MM:SS.mmmZ

// Takes exactly count ASCII digits, so a sign, a blank or the end of the text fails. The value may
// be partly filled on failure.
bool Digits(const std::string &text, size_t from, size_t count, int &value) {
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool ParseDay(const std::string &text, std::tm &tm) {
    int year = 0, month = 0, day = 0;
    // The length test comes first, so that the separators can be read by index.
    if (text.size() < kDayLength || !Digits(text, 0, 4, year) || text[4] != '-' ||
        !Digits(text, 5, 2, month) || text[7] != '-' || !Digits(text, 8, 2, day))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970)
        return false;
    tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // timegm normalises 31 February into March: a real date comes back unchanged.
    std::tm check = tm;
    const time_t t = timegm(&check);
    std::tm back{};
    gmtime_r(&t, &back);
    return back.tm_mday == day && back.tm_mon == month - 1;
}

} // namespace

std::string IsoUtc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // Whole milliseconds since the epoch, cut and not rounded: 1500 becomes second 1 and ".500".
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    const time_t seconds = static_cast<time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96]; // room for any int fields, though the clock gives four-digit years
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

// On false, start and span keep their old values.
bool ParseIsoUtc(const std::string &text, std::chrono::system_clock::time_point &start,
                 std::chrono::milliseconds &span) {
    using namespace std::chrono;
    std::tm tm{};
    if (!ParseDay(text, tm))
        return false;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (text.size() == kDayLength) {
        span = hours(24);
    } else if (text.size() != kSecondsLength && text.size() != kMillisecondsLength) {
        return false;
    } else if (text[10] != 'T' || !Digits(text, 11, 2, hour) || text[13] != ':' ||
               !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second) ||
               hour > 23 || minute > 59 || second > 59 || text.back() != 'Z') {
        return false;
    } else if (text.size() == kSecondsLength) {
        span = seconds(1);
    } else if (text[19] != '.' || !Digits(text, 20, 3, ms)) {
        return false;
    } else {
        span = milliseconds(1);
    }
    // A bare day leaves these at zero, so its start is midnight UTC.
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    start = system_clock::from_time_t(timegm(&tm)) + milliseconds(ms);
    return true;
}

} // namespace results
