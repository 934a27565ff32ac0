/*
 * Fetches option values and reports bad ones as usage errors. A true result means that the caller
 * may go on, not that the option was given.
 */
#include "option_values.h"

#include "exit_codes.h"
#include "numbers.h"

namespace cli {

bool IntegerOption(const ParsedArgs &args, std::string_view name, long long low, long long high,
                   long long &value, bool required, Report &report) {
    const std::string *text = args.Value(name);
    if (text == nullptr) {
        if (required)
            report.Fail(kExitUsage, std::string(name) + " is required");
        // An absent optional option succeeds and leaves value untouched, so callers load their
        // default beforehand.
        return !required;
    }
    if (!ParseInteger(*text, low, high, value)) {
        report.Fail(kExitUsage, std::string(name) + " needs a whole number from " +
                                    std::to_string(low) + " to " + std::to_string(high) +
                                    ", not '" + *text + "'");
        return false;
    }
    return true;
}

bool TextOption(const ParsedArgs &args, std::string_view name, std::string &value, bool required,
                Report &report) {
    const std::string *text = args.Value(name);
    // An empty text counts as missing only when the option is required; otherwise it is stored as
    // given.
    if (text == nullptr || (required && text->empty())) {
        if (required)
            report.Fail(kExitUsage, std::string(name) + " is required");
        return !required;
    }
    value = *text;
    return true;
}

} // namespace cli
