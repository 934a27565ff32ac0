// The bytes of the frames in a frame trace (VANTOR_TRACE) and the time they take on a line.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Bytes of every frame traced from byte offset `from` of the trace file on (both directions).
uint64_t TracedFrameBytes(const std::string &tracePath, uint64_t from);

// Size of the trace file now (0 when it does not exist yet).
uint64_t TraceSize(const std::string &tracePath);

// Seconds that `bytes` take at `baud` with 11 bits a byte (start, 8 data, 2 stop bits).
double WireSeconds(uint64_t bytes, int baud);

} // namespace bench
