// How long a serial write may wait for room in the port's output queue.
//
// A serial driver takes bytes into an output queue that drains at the line's rate, and it
// reports room again only after most of the queue has gone (a tty driver wakes writers when
// fewer than 256 bytes are left). A write that finds the queue full therefore has to wait for
// up to the time the line needs to send the whole queue. The limit for one wait is that time,
// computed from the bytes still queued (TIOCOUTQ) at 11 bits a byte (start, 8 data, 2 stop),
// plus a margin for scheduling and the adapter's own buffer. The port also keeps a model of
// its queue (every byte written, less what the line can have sent since at its rate) and
// uses it when the port reports less: a pseudo-terminal always reports 0, and its buffer holds
// more than a tty driver's usual 4096 bytes, which is the least queue a wait assumes. A wait
// ends early with success as soon as the line takes bytes again; it starts over while the
// reported queue is still shrinking; it fails only when the line has taken nothing for a whole
// limit.
#pragma once

namespace vantor {

// Bytes assumed to be queued when the port reports fewer (or cannot tell).
constexpr int kAssumedOutputQueue = 4096;
// Added to the drain time of the queue.
constexpr int kDrainMarginMs = 500;
// Bits on the line per byte: start bit, 8 data bits, 2 stop bits.
constexpr int kBitsPerByte = 11;

// The wait limit in milliseconds for `queued` bytes still unsent on a line of `baud` bits per
// second: max(queued, 4096) x 11 / baud seconds, rounded up, plus 500 ms. At 9600 baud that is
// 5194 ms for a 4096-byte queue, at 57600 1283 ms, at 115200 892 ms.
int DrainWaitMs(int queued, int baud);

} // namespace vantor
