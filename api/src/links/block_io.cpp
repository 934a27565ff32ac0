/*
 * Turns single BlockChannel attempts into transfers with retry limits, tracing and status codes.
 * UsbBulkWrite and UsbBulkRead check the link and the length, repeat failed attempts, and stop
 * early when the peer is gone or StopForRequest says so. UsbBulkReadWhole also demands the full
 * length, and SendDataBlock and ReceiveDataBlock translate bulk statuses into library result
 * codes. The open flags of the two pipes are read here but not changed, so callers have to keep
 * them current.
 */
#include "links/block_io.h"

#include "core/trace.h"
#include "transfers/cancel.h"

#include <VantorAPIEx.h>

#include <chrono>

namespace vantor {

namespace {
constexpr int kDataRefused = PS_CANNOT_RECEIVE_DATA;
constexpr int kReadAttempts = 12;
} // namespace

int UsbControlStep(Link &link, int flag, uint32_t length, int waitMs) {
    if (!link.block)
        return PS_ERR_ARGUMENT;
    const bool done = link.block->controlStep(flag, length, waitMs) == PS_OK;
    // A UDisk module takes its transfers without a control step: nothing went out.
    if (link.kind == LinkKind::Usb)
        TraceControlStep(link, flag, length, done);
    return done ? PS_OK : PS_ERR_ARGUMENT;
}

int UsbBulkWrite(Link &link, const uint8_t *data, int length) {
    if (!link.block || !link.outChannelOpen)
        return kBulkNotOpen;
    if (length <= 0 || length > kMaxBulkLength)
        return kBulkBadLength;
    using Clock = std::chrono::steady_clock;
    const bool first = link.block->writeOnce(data, static_cast<size_t>(length));
    TraceTransfer(TraceDirection::Sent, link, length, first ? length : 0, first, 1, data);
    if (first)
        return kBulkOk;
    // The 100 ms start when the first attempt has failed and are checked between attempts, not
    // during one. Over libusb, where an attempt may wait 1000 ms, a second timeout therefore ends
    // the loop, while attempts that fail at once can repeat many times.
    const auto firstFailure = Clock::now();
    int attempt = 1;
    bool done = false;
    while (!done && Clock::now() - firstFailure < std::chrono::milliseconds(100)) {
        if (!link.block->alive() || StopForRequest(link))
            break;
        ++attempt;
        done = link.block->writeOnce(data, static_cast<size_t>(length));
    }
    // Still 1 when the loop ended before a second try; the trace above has then told everything.
    if (attempt > 1)
        TraceTransfer(TraceDirection::Sent, link, length, done ? length : 0, done, attempt, data);
    return done ? kBulkOk : kBulkWriteFailed;
}

int UsbBulkRead(Link &link, uint8_t *data, int length, int *received) {
    if (!link.block || !link.inChannelOpen)
        return kBulkNotOpen;
    if (length <= 0 || length > kMaxBulkLength)
        return kBulkBadLength;
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        size_t got = 0;
        const bool done = link.block->readOnce(data, static_cast<size_t>(length), &got);
        // A successful read ends the test before StopForRequest is asked, so its bytes are kept.
        // Twelve failures leave two trace entries, for attempts 1 and 12.
        const bool last =
            done || attempt == kReadAttempts || !link.block->alive() || StopForRequest(link);
        if (attempt == 1 || last)
            TraceTransfer(TraceDirection::Received, link, length, done ? static_cast<int>(got) : 0,
                          done, attempt, data);
        if (done) {
            if (received)
                *received = static_cast<int>(got);
            return kBulkOk;
        }
        if (last)
            break;
    }
    return kBulkReadFailed;
}

int UsbBulkReadWhole(Link &link, uint8_t *data, int length) {
    int received = 0;
    const int status = UsbBulkRead(link, data, length, &received);
    if (status != kBulkOk)
        return status;
    return received == length ? kBulkOk : kShortTransfer;
}

int SendDataBlock(Link &link, const uint8_t *data, int length) {
    const int status = UsbBulkWrite(link, data, length);
    if (status == kBulkOk)
        return PS_OK;
    // The block pointer is valid here: without one the status would be kBulkNotOpen.
    if (status == kBulkWriteFailed && link.block->alive())
        return kDataRefused;
    return PS_ERR_SEND;
}

int ReceiveDataBlock(Link &link, uint8_t *data, int length) {
    return UsbBulkReadWhole(link, data, length) == kBulkOk ? PS_OK : kShortTransfer;
}

} // namespace vantor
