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

// Result of a transfer read that brought fewer bytes than the object needs.
constexpr int kShortTransfer = -2;

// Reads one whole object part (a template, half an image, the information page): the
// UsbBulkRead status when the read fails, kShortTransfer when it succeeds with fewer than
// `length` bytes. A short read is never retried: the bytes that did come are consumed, and a
// second read would take the module's next bytes as the rest of this object.
int UsbBulkReadWhole(Link &link, uint8_t *data, int length);

// The data blocks of a transfer, with the result codes a caller of the library sees (a bulk
// status is no result code: 4 would read as "too light an image", 16 as a failed delete).
// SendDataBlock: 0; 14, the module cannot receive the data, when it refused the block on a link
// that still stands (no transfer awaited it: the command before was refused); -1 when the block
// could not be sent.
int SendDataBlock(Link &link, const uint8_t *data, int length);
// ReceiveDataBlock: 0 for `length` bytes; -2 when the read failed or came short.
int ReceiveDataBlock(Link &link, uint8_t *data, int length);

} // namespace vantor
