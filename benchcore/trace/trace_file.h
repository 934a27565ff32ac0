// The saved frame trace: a pcapng file whose packets are the traced lines, one record each in
// the link type LINKTYPE_USER0 (147), laid out as docs/frame-trace.md describes; the reader also
// takes the library's own text trace. Plain C++: the reader is fuzzed (fuzz/trace_file_fuzz.cpp).
#pragma once

#include "trace/frame_trace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pb::trace {

// The largest trace file read, and the most lines taken from it.
constexpr std::int64_t kMaxTraceFileBytes = 256LL << 20;
constexpr size_t kMaxTraceLines = 4000000;
// The link type of the records: the first of the user link types.
constexpr std::uint32_t kTraceLinkType = 147;

enum class TraceFileError {
    None,
    CannotOpen,    // missing or not readable
    NotRegular,    // a folder, a FIFO, a device
    TooLarge,      // over kMaxTraceFileBytes, or more than kMaxTraceLines lines
    NotATrace,     // neither pcapng nor trace lines
    Damaged,       // pcapng whose blocks or records break off or contradict themselves
    OtherLinkType, // pcapng of another link type
    ReadFailed,
};

struct TraceFileContents {
    TraceFileError error = TraceFileError::None;
    std::int64_t errorOffset = -1; // Damaged: where the damage starts
    std::vector<TracedFrame> lines;
};

// The lines of a trace file's bytes (pcapng, or trace lines).
TraceFileContents ReadTraceBytes(const std::string &bytes);
// The lines of a trace file: a regular file of at most kMaxTraceFileBytes, read once.
TraceFileContents ReadTraceFile(const std::string &path);

// The pcapng bytes of lines. The lines carry times of day: the first is taken on the day that
// starts at dayStart (microseconds since 1970 of a local midnight), a later line whose time is
// earlier than the one before it on the day after.
std::string WriteTraceBytes(const std::vector<TracedFrame> &lines, std::int64_t dayStart);

// Microseconds since 1970 of the local midnight that starts the day of epochMicros.
std::int64_t LocalDayStart(std::int64_t epochMicros);

} // namespace pb::trace
