/*
 * Keeps a small text file of baud multiples and port paths, the most recently remembered port
 * first. Reading and remembering both turn the port into its canonical path before comparing.
 * Remembering reads the old entries, puts the new one in front and writes the whole file again; a
 * file that cannot be read counts as empty.
 */
#include "baud_cache.h"

#include "file_io.h"

#include <climits>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace cli {

namespace {

constexpr size_t kMaxPorts = 64; // older entries beyond this many are dropped
constexpr size_t kMaxCacheBytes = 64 * 1024;

// Resolves links, so a by-id name and the device it points to share one entry. A path that cannot
// be resolved is used as given.
std::string CanonicalPort(const std::string &port) {
    char resolved[PATH_MAX];
    return ::realpath(port.c_str(), resolved) != nullptr ? resolved : port;
}

std::vector<std::pair<int, std::string>> ReadEntries() {
    std::vector<std::pair<int, std::string>> entries;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(BaudCachePath(), kMaxCacheBytes, bytes, error))
        return entries;
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos || blank + 1 >= line.size())
            continue;
        // atoi yields 0 for text that is no number, which the list below refuses. The accepted
        // multiples run from 1 x 9600 to 12 x 9600 = 115200.
        const int multiple = std::atoi(line.substr(0, blank).c_str());
        if (multiple == 1 || multiple == 2 || multiple == 4 || multiple == 6 || multiple == 12)
            entries.emplace_back(multiple, line.substr(blank + 1));
    }
    return entries;
}

} // namespace

std::string BaudCachePath() {
    const char *cache = std::getenv("XDG_CACHE_HOME");
    std::string folder;
    if (cache != nullptr && cache[0] == '/') {
        folder = cache;
    } else {
        const char *home = std::getenv("HOME");
        folder = std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.cache";
    }
    return folder + "/PrintBench/cli-baud";
}

int CachedBaudMultiple(const std::string &port) {
    const std::string key = CanonicalPort(port);
    for (const auto &[multiple, path] : ReadEntries())
        if (path == key)
            return multiple;
    return 0;
}

void RememberBaudMultiple(const std::string &port, int multiple) {
    const std::string key = CanonicalPort(port);
    std::string text = std::to_string(multiple) + " " + key + "\n";
    // Counts the new entry, so at most 63 older ones follow it.
    size_t kept = 1;
    for (const auto &[old, path] : ReadEntries()) {
        if (path == key || kept >= kMaxPorts)
            continue;
        text += std::to_string(old) + " " + path + "\n";
        ++kept;
    }
    const std::string file = BaudCachePath();
    // mkdir makes one level at a time, so the cache folder comes before the PrintBench folder
    // inside it; a call that fails because the folder exists is ignored.
    const std::string folder = file.substr(0, file.rfind('/'));
    ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    std::string error;
    WriteWholeFile(file, std::vector<uint8_t>(text.begin(), text.end()), error);
}

} // namespace cli
