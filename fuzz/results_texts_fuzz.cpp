// Arbitrary text where the results commands take a connection string or a date. A masked
// connection string never holds the password it was given, and masking twice changes nothing;
// an accepted date or time reads back the same from the stored form, and its range is not
// empty.
#include "connection_string.h"
#include "run_filter.h"
#include "time_stamps.h"

#include <cstdlib>
#include <string>

namespace {

// The password of "scheme://user:PASSWORD@host..." when the text has that form.
std::string UserPassword(const std::string &uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos)
        return {};
    const size_t at = uri.rfind('@');
    const size_t colon = uri.find(':', scheme + 3);
    if (at == std::string::npos || at < scheme + 3 || colon == std::string::npos || colon > at)
        return {};
    return uri.substr(colon + 1, at - colon - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    const std::string masked = results::MaskPassword(text);
    if (results::MaskPassword(masked) != masked)
        std::abort();
    const std::string password = UserPassword(text);
    if (!password.empty() && password != "***" && UserPassword(masked) != "***")
        std::abort();

    std::chrono::system_clock::time_point start;
    std::chrono::milliseconds span{};
    if (results::ParseIsoUtc(text, start, span)) {
        const std::string stored = results::IsoUtc(start);
        std::chrono::system_clock::time_point again;
        std::chrono::milliseconds againSpan{};
        if (!results::ParseIsoUtc(stored, again, againSpan) || again != start || span.count() <= 0)
            std::abort();
        results::RunFilter filter;
        std::string error;
        if (!results::SetDateRange(&text, &text, filter, error) || !filter.from || !filter.before ||
            !(*filter.from < *filter.before))
            std::abort();
    }
    results::ResultsTarget target;
    std::string error;
    if (!results::ChooseTarget(text, target, error) && error.find(password) != std::string::npos &&
        !password.empty() && password != "***")
        std::abort();
    return 0;
}
