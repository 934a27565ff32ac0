// The link interface: what the protocol core needs from a serial port or a block link.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace vantor {

enum class LinkKind : int { Usb = 0, Serial = 1, UDisk = 2 };

// A byte stream with a per-byte read limit of about 100 ms.
class SerialPort {
  public:
    virtual ~SerialPort() = default;
    // Takes up to `capacity` bytes: those already waiting, or, when none are, the first that
    // arrive within the per-byte limit. Returns the count; 0 when nothing came or the port
    // failed. Bytes beyond `capacity` stay for the next call (a purge drops them).
    virtual size_t read(uint8_t *dest, size_t capacity) = 0;
    // Writes bytes, waiting while the line keeps draining; false when the line took nothing
    // for a whole wait limit (links/line_drain.h), the port is gone or reports an error.
    virtual bool write(const uint8_t *data, size_t length) = 0;
    // Waits until the bytes written have left the line, as far as the port can tell, and at
    // most the time the line needs for them plus a margin (links/line_drain.h).
    virtual void drain() = 0;
    // Drops every byte waiting in the input queue (output already written is kept).
    virtual void purgeInput() = 0;
    // Clears a pending error state; false when the port is gone.
    virtual bool clearErrors() = 0;
};

// Bulk channel statuses.
enum BulkStatus : int {
    kBulkOk = 0,
    kBulkNotOpen = 1,
    kBulkWriteFailed = 4,
    kBulkBadLength = 7,
    kBulkReadFailed = 16,
};

// One attempt-level transport of frames and data blocks (USB or UDisk). The retry rules and
// the length checks live in block_io.cpp, above this interface.
class BlockChannel {
  public:
    virtual ~BlockChannel() = default;
    // The control step announcing the next transfer: flag 0 before a command frame, 1 before
    // anything else. Returns PS_OK, or PS_ERR_ARGUMENT (the header's code of a failed
    // control step) when it did not complete within waitMs.
    virtual int controlStep(int flag, uint32_t length, int waitMs) = 0;
    // One bulk write attempt of the whole buffer.
    virtual bool writeOnce(const uint8_t *data, size_t length) = 0;
    // One bulk read attempt of up to `length` bytes; *received gets the count.
    virtual bool readOnce(uint8_t *data, size_t length, size_t *received) = 0;
    // True while the peer is reachable; a vanished peer fails every later attempt at once.
    virtual bool alive() const = 0;
    // Where the module is attached: a USB port path ("1-1.4"), or a virtual module's socket
    // path; empty when not known.
    virtual std::string portPath() const { return {}; }
    // Ends an attempt that is waiting for the peer, from another thread or a signal handler:
    // only async-signal-safe calls here. The attempt then fails, and the channel puts itself
    // back in step with the peer before its next attempt. Links whose attempts cannot be
    // interrupted (a transfer the kernel carries out) do nothing: their attempts end by their
    // own time limit, and the transfer stops before the next one.
    virtual void interrupt() noexcept {}
    // Whether interrupt() acts: on only while a transfer runs (transfers/cancel.h), so that a
    // late request never ends a plain command's wait. Turning it on forgets earlier requests.
    virtual void armInterrupt(bool on) { (void)on; }
};

// One open link: the record a DeviceHandle points to.
struct Link {
    LinkKind kind = LinkKind::Usb;
    int packetSize = 128;
    std::unique_ptr<SerialPort> serial;  // kind Serial
    std::unique_ptr<BlockChannel> block; // kind Usb or UDisk
    bool outChannelOpen = true;          // closed after a failed control step before a command
    bool inChannelOpen = true;
    // Set by PSCancel (any thread, or a signal handler); taken by the transfer it ends, and
    // cleared when the call running on the handle returns (transfers/cancel.h).
    std::atomic<bool> cancelRequested{false};
    // A serial upload stream was left unfinished (cancelled or failed): its last bytes may
    // still come before the answer to the next command, which skips them.
    bool staleStream = false;
    bool inTransfer = false; // a transfer that honours requests runs (the calling thread's)

    bool isSerial() const { return kind == LinkKind::Serial; }

    // A buffer of at least `bytes` for transfers that rearrange the caller's bytes (a USB image
    // block, a padded code image). Allocated on first use and kept with the link, so that
    // repeated calls allocate nothing; nullptr when memory is short.
    uint8_t *scratch(size_t bytes) {
        if (scratchSize_ < bytes) {
            scratch_.reset(new (std::nothrow) uint8_t[bytes]);
            scratchSize_ = scratch_ ? bytes : 0;
        }
        return scratch_.get();
    }

  private:
    std::unique_ptr<uint8_t[]> scratch_;
    size_t scratchSize_ = 0;
};

// Packet size of a packet-size code: 0 -> 32, 1 -> 64, 3 -> 256, anything else -> 128.
int PacketSizeOfCode(int code);

} // namespace vantor
