#include "connection_string.h"

#include <cstdlib>

namespace results {

namespace {

constexpr const char *kMask = "***";
constexpr const char *kSchemeSeparator = "://";
constexpr const char *kOff = "none";

bool StartsWith(const std::string &text, const char *prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The query part, with the value of each password=... replaced.
std::string MaskQuery(const std::string &query) {
    std::string out;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        const size_t eq = item.find('=');
        out += eq != std::string::npos && item.substr(0, eq) == "password"
                   ? item.substr(0, eq + 1) + kMask
                   : item;
        if (end == query.size())
            break;
        out += '&';
        start = end + 1;
    }
    return out;
}

// libpq's other form, "host=db dbname=results": a word of letters and '_' before '='.
bool LooksLikeKeywords(const std::string &text) {
    size_t i = text.find_first_not_of(' ');
    const size_t start = i;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || text[i] == '_'))
        ++i;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return start != std::string::npos && i > start && i < text.size() && text[i] == '=';
}

} // namespace

bool IsServerUri(const std::string &text) {
    return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

std::string MaskPassword(const std::string &uri) {
    const size_t scheme = uri.find(kSchemeSeparator);
    if (scheme == std::string::npos)
        return uri;
    const size_t from = scheme + 3;
    // The last '@' ends the user part: a password is masked whole even when it carries an
    // unencoded '@', '/' or '?' (masking a host name too is the safe side).
    const size_t at = uri.rfind('@');
    std::string out = uri;
    size_t rest = from;
    if (at != std::string::npos && at >= from) {
        const size_t colon = uri.find(':', from);
        if (colon != std::string::npos && colon < at)
            out = uri.substr(0, colon + 1) + kMask + uri.substr(at);
        rest = out.find('@', from);
    }
    const size_t queryAt = out.find('?', rest);
    if (queryAt == std::string::npos)
        return out;
    return out.substr(0, queryAt + 1) + MaskQuery(out.substr(queryAt + 1));
}

std::string DefaultResultsFile() {
    const char *data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data != nullptr && data[0] == '/') {
        folder = data;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return {};
        folder = std::string(home) + "/.local/share";
    }
    return folder + "/PrintBench/results.sqlite";
}

bool ChooseTarget(const std::string &value, ResultsTarget &target, std::string &error) {
    target = ResultsTarget{};
    if (value == kOff) {
        target.off = true;
        return true;
    }
    if (IsServerUri(value)) {
        target.serverUri = value;
    } else if (LooksLikeKeywords(value)) {
        // "host=db password=..." would otherwise become a file of that name, and its
        // password would show in every message that names the file.
        error = "--results takes a file or a postgresql:// connection URI, not keyword=value "
                "settings";
        return false;
    } else if (value.find(kSchemeSeparator) != std::string::npos) {
        error = "results '" + MaskPassword(value) +
                "': only postgresql:// servers are known (or give a file path)";
        return false;
    }
    if (!target.Server() && !value.empty())
        target.localPath = value;
    if (target.localPath.empty())
        target.localPath = DefaultResultsFile();
    if (target.localPath.empty()) {
        error = "no place for the results file: set XDG_DATA_HOME or HOME, or give --results FILE";
        return false;
    }
    return true;
}

} // namespace results
