// Optional frame trace: with VANTOR_TRACE=<file> every frame sent and received, every USB bulk
// transfer and UDisk transfer command, and every receive that found noise, no frame in time or a
// header that cannot be one is appended as one line. Password bytes are never written. The line
// grammar is the trace's interface to its readers (the program's frame monitor, the CLI's
// progress) and is documented in docs/frame-trace.md: a change there is a change of both.
#pragma once

#include "links/link.h"

#include <cstdint>

namespace vantor {

enum class TraceDirection { Sent, Received };

// "TIME DIR LINK HH HH ...": one frame as it went out or came in (before its checksum test).
void TraceFrame(TraceDirection direction, const Link &link, const uint8_t *frame, int length);

// "TIME DIR usb bulk ASKED MOVED ok|failed ATTEMPT HH ..." (udisk: "scsi"): an attempt of a
// bulk transfer, or of the SCSI transfer command that carries it, with the head of its data.
// The first attempt and the last of a retried transfer are traced, not every one between.
void TraceTransfer(TraceDirection direction, const Link &link, int asked, int moved, bool ok,
                   int attempt, const uint8_t *data);

// "TIME > usb control FLAG LENGTH ok|failed": the control step announcing a transfer.
void TraceControlStep(const Link &link, int flag, uint32_t length, bool ok);

// "TIME < LINK noise COUNT HH ...": bytes that came before a start code and were skipped.
void TraceNoise(const Link &link, const uint8_t *bytes, int count);

// "TIME < LINK timeout MS HH ...": no whole frame within MS; the bytes of a frame begun.
void TraceTimeout(const Link &link, int timeoutMs, const uint8_t *partial, int length);

// "TIME < LINK invalid HH ...": bytes that start like a frame but cannot be one (a length
// under 2 or past the largest frame, or a block without a start code).
void TraceInvalid(const Link &link, const uint8_t *bytes, int length);

// The most data bytes a transfer, noise or invalid line carries (frames carry all of theirs).
constexpr int kTraceHeadBytes = 64;

} // namespace vantor
