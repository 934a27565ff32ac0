// Optional frame trace: with VANTOR_TRACE=<file> every frame sent and received is appended as
// one line (time, direction, link, hex). Password bytes are never written.
#pragma once

#include "links/link.h"

#include <cstdint>

namespace vantor {

enum class TraceDirection { Sent, Received };

void TraceFrame(TraceDirection direction, const Link &link, const uint8_t *frame, int length);

} // namespace vantor
