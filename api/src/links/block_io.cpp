#include "links/block_io.h"

#include <VantorAPIEx.h>

#include <chrono>

namespace vantor {

namespace {
constexpr int kDataRefused = PS_CANNOT_RECEIVE_DATA;
} // namespace

int UsbControlStep(Link &link, int flag, uint32_t length, int waitMs) {
    if (!link.block)
        return PS_ERR_ARGUMENT;
    return link.block->controlStep(flag, length, waitMs) == PS_OK ? PS_OK : PS_ERR_ARGUMENT;
}

int UsbBulkWrite(Link &link, const uint8_t *data, int length) {
    if (!link.block || !link.outChannelOpen)
        return kBulkNotOpen;
    if (length <= 0 || length > kMaxBulkLength)
        return kBulkBadLength;
    using Clock = std::chrono::steady_clock;
    if (link.block->writeOnce(data, static_cast<size_t>(length)))
        return kBulkOk;
    const auto firstFailure = Clock::now();
    while (Clock::now() - firstFailure < std::chrono::milliseconds(100)) {
        if (!link.block->alive())
            break;
        if (link.block->writeOnce(data, static_cast<size_t>(length)))
            return kBulkOk;
    }
    return kBulkWriteFailed;
}

int UsbBulkRead(Link &link, uint8_t *data, int length, int *received) {
    if (!link.block || !link.inChannelOpen)
        return kBulkNotOpen;
    if (length <= 0 || length > kMaxBulkLength)
        return kBulkBadLength;
    for (int attempt = 0; attempt < 12; ++attempt) {
        size_t got = 0;
        if (link.block->readOnce(data, static_cast<size_t>(length), &got)) {
            if (received)
                *received = static_cast<int>(got);
            return kBulkOk;
        }
        if (!link.block->alive())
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
    if (status == kBulkWriteFailed && link.block->alive())
        return kDataRefused;
    return PS_ERR_SEND;
}

int ReceiveDataBlock(Link &link, uint8_t *data, int length) {
    return UsbBulkReadWhole(link, data, length) == kBulkOk ? PS_OK : kShortTransfer;
}

} // namespace vantor
