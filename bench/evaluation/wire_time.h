// The bytes of the frames in a frame trace (VANTOR_TRACE) and the time they take on a line.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct FrameBytes {
    uint64_t sent = 0;     // host to module (">" lines)
    uint64_t received = 0; // module to host ("<" lines)
    uint64_t total() const { return sent + received; }
};

// Bytes of the frames traced between byte offsets `from` and `to` of the trace file.
FrameBytes TracedFrameBytes(const std::string &tracePath, uint64_t from, uint64_t to);

// Size of the trace file now (0 when it does not exist yet).
uint64_t TraceSize(const std::string &tracePath);

// Seconds that `bytes` take at `baud` with 11 bits a byte (start, 8 data, 2 stop bits).
double WireSeconds(uint64_t bytes, int baud);

} // namespace bench
