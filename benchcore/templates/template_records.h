// Template files: a character file holds the raw bytes of one template, a library file the
// templates of several pages back to back with nothing between them. Both are cut into records
// of the template length.
#pragma once

#include <cstddef>

namespace benchcore {

// The longest template any module produces; a template buffer of this size holds every one.
constexpr int kMaxTemplateBytes = 2048;
constexpr int kDefaultTemplateLength = 512;

// The length a template file is cut into: the library's current length, or the default when it
// reports none that fits a template buffer.
int UsableTemplateLength(int reportedLength);

// True for the lengths the sensor types use: 512 and 1024.
bool KnownTemplateLength(int length);

struct RecordCount {
    size_t records = 0;  // whole templates in the file
    size_t leftOver = 0; // bytes after the last whole template
};

RecordCount CountRecords(size_t fileBytes, int templateLength);

} // namespace benchcore
