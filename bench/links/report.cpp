/*
 * Reads the whole file, swaps or appends the marked block in memory, and puts the result in place
 * with a rename. Text outside the markers is kept.
 */
#include "report.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

bool WriteSection(const std::string &path, const std::string &begin, const std::string &end,
                  const std::string &section) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        } else {
            text = "# Performance\n";
        }
    }
    const std::string block = begin + "\n" + section + end + "\n";
    const auto from = text.find(begin);
    // The end marker counts only after the begin marker; if either is missing, the block is
    // appended.
    const auto to = from == std::string::npos ? std::string::npos : text.find(end, from);
    if (from != std::string::npos && to != std::string::npos) {
        // The extra 1 takes in the newline after the end marker, which block brings again, so
        // repeated runs add no blank lines.
        text.replace(from, to + end.size() + 1 - from, block);
    } else {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += "\n" + block;
    }
    // Written beside the file and renamed over it: a failed run leaves the old file whole.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace bench
