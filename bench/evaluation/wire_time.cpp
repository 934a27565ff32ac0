#include "wire_time.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace bench {

uint64_t TracedFrameBytes(const std::string &tracePath, uint64_t from) {
    std::ifstream trace(tracePath);
    trace.seekg(static_cast<std::streamoff>(from));
    uint64_t bytes = 0;
    std::string line;
    // "HH:MM:SS.mmm > serial EF 01 ..." : every token after the third is one byte ("**" too).
    while (std::getline(trace, line)) {
        std::istringstream words(line);
        std::string word;
        int index = 0;
        while (words >> word)
            if (++index > 3)
                ++bytes;
    }
    return bytes;
}

uint64_t TraceSize(const std::string &tracePath) {
    struct stat st {};
    return ::stat(tracePath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

double WireSeconds(uint64_t bytes, int baud) {
    return static_cast<double>(bytes) * 11.0 / baud;
}

} // namespace bench
