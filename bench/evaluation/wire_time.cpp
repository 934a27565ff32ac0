#include "wire_time.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace bench {

FrameBytes TracedFrameBytes(const std::string &tracePath, uint64_t from, uint64_t to) {
    std::ifstream trace(tracePath);
    trace.seekg(static_cast<std::streamoff>(from));
    FrameBytes bytes;
    std::string line;
    // "HH:MM:SS.uuuuuu > serial EF 01 ..." : every token after the third is one byte ("**"
    // too). Lines of other kinds (a bulk transfer, noise, a timeout) have a word there instead.
    while (static_cast<uint64_t>(trace.tellg()) < to && std::getline(trace, line)) {
        std::istringstream words(line);
        std::string time, direction, link, word;
        words >> time >> direction >> link;
        uint64_t count = 0;
        bool frame = true;
        while (frame && words >> word) {
            frame = word.size() == 2;
            ++count;
        }
        if (frame)
            (direction == ">" ? bytes.sent : bytes.received) += count;
    }
    return bytes;
}

uint64_t TraceSize(const std::string &tracePath) {
    struct stat st {};
    return ::stat(tracePath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// For example, 1152 bytes at 115200 baud take 1152 x 11 / 115200 = 0.11 s.
double WireSeconds(uint64_t bytes, int baud) {
    return static_cast<double>(bytes) * 11.0 / baud;
}

} // namespace bench
