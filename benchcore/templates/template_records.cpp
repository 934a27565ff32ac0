/*
 * Length checks and record arithmetic for files of fixed-size templates.
 */
#include "templates/template_records.h"

namespace benchcore {

int UsableTemplateLength(int reportedLength) {
    return reportedLength > 0 && reportedLength <= kMaxTemplateBytes ? reportedLength
                                                                     : kDefaultTemplateLength;
}

bool KnownTemplateLength(int length) {
    return length == 512 || length == 1024;
}

RecordCount CountRecords(size_t fileBytes, int templateLength) {
    RecordCount count;
    // Zero would divide by zero below, and a negative length would turn into a huge size_t.
    if (templateLength <= 0)
        return count;
    const auto length = static_cast<size_t>(templateLength);
    // 1300 bytes at length 512 give 2 records and 276 bytes left over.
    count.records = fileBytes / length;
    count.leftOver = fileBytes % length;
    return count;
}

} // namespace benchcore
