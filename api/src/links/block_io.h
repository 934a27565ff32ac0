// Channel operations on a USB or UDisk link, with the statuses and retry rules of the bulk
// pipes. Each BlockChannel call is one attempt; the rules live here.
#pragma once

#include "links/link.h"

namespace vantor {

constexpr int kMaxBulkLength = 65536;

// The control step before a transfer: 0, or -4 when it did not complete within waitMs.
int UsbControlStep(Link &link, int flag, uint32_t length, int waitMs);

// Writes the whole buffer to the out pipe: 0, 1 not open, 7 bad length, 4 every attempt failed
// (attempts repeat for up to 100 ms after the first failure).
int UsbBulkWrite(Link &link, const uint8_t *data, int length);

// Reads up to `length` bytes from the in pipe: 0, 1 not open, 7 bad length, 16 all 12 attempts
// failed. *received (may be null) gets the bytes of the successful attempt.
int UsbBulkRead(Link &link, uint8_t *data, int length, int *received = nullptr);

} // namespace vantor
