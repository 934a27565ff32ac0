// Writes the benchmark's table into a Markdown file, in a section of its own between two marker
// lines, so that other sections of the file stay as they are.
#pragma once

#include <string>

namespace bench {

// Replaces the section from `begin` to `end` (marker lines included) with `section`, or adds it
// at the end; creates the file with a title when it does not exist. False when it cannot write.
bool WriteSection(const std::string &path, const std::string &begin, const std::string &end,
                  const std::string &section);

} // namespace bench
