// Arbitrary trace files, read as the frame monitor opens them (pcapng or trace lines): the
// reader never reads out of bounds or takes more than its limits, every line it returns is one
// a trace line can hold (written as a line and parsed again, it is the same), and what it read
// is written and read back as the same lines.
#include "trace/trace_file.h"

#include <cstdlib>
#include <string>

namespace {

using pb::trace::TracedFrame;

bool Same(const TracedFrame &a, const TracedFrame &b) {
    return a.micros == b.micros && a.direction == b.direction && a.link == b.link &&
           a.kind == b.kind && a.asked == b.asked && a.moved == b.moved && a.ok == b.ok &&
           a.attempt == b.attempt && a.bytes == b.bytes;
}

// A local midnight on a day without a change of clocks (the target runs in UTC).
constexpr std::int64_t kSomeDay = 1700000000LL * pb::trace::kMicrosPerSecond;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool utc = [] {
        ::setenv("TZ", "UTC", 1);
        return true;
    }();
    (void)utc;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const pb::trace::TraceFileContents contents = pb::trace::ReadTraceBytes(bytes);
    if (contents.error != pb::trace::TraceFileError::None) {
        if (!contents.lines.empty())
            std::abort(); // a failed read gives no lines
        return 0;
    }
    if (contents.lines.size() > pb::trace::kMaxTraceLines)
        std::abort();
    for (const TracedFrame &line : contents.lines) {
        const auto again = pb::trace::ParseLine(pb::trace::FormatLine(line));
        if (!again || !Same(*again, line))
            std::abort();
    }
    const std::string written =
        pb::trace::WriteTraceBytes(contents.lines, pb::trace::LocalDayStart(kSomeDay));
    const pb::trace::TraceFileContents back = pb::trace::ReadTraceBytes(written);
    if (back.error != pb::trace::TraceFileError::None || back.lines.size() != contents.lines.size())
        std::abort();
    for (size_t i = 0; i < back.lines.size(); ++i)
        if (!Same(back.lines[i], contents.lines[i]))
            std::abort();
    return 0;
}
