// Fingerprint images between the module's image buffer and the PC.
#include "commands/command_helpers.h"
#include "core/instructions.h"
#include "links/block_io.h"
#include "transfers/cancel.h"
#include "transfers/streams.h"
#include "transfers/transfer_bounds.h"

#include <cstring>
#include <memory>
#include <new>

using namespace vantor;

namespace {
int UpImage(Link &link, unsigned int addr, unsigned char *image, int *length) {
    SetImageLayoutKind(link.kind); // the buffer now holds (part of) this link's layout
    int r = StartTransfer(link, addr, instruction::kUpImage, nullptr, 0);
    if (r != PS_OK)
        return r;
    if (!link.isSerial()) {
        if (length)
            *length = kImageBytes;
        if (UsbControlStep(link, 1, kImageBytes, 2000) != PS_OK)
            return PS_ERR_ARGUMENT;
        if (StopForRequest(link))
            return kCanceled;
        // A first half that fails is -1; one that comes short, like a failed or short second
        // half, is a stopped transfer (-2), as on a serial link.
        r = UsbBulkReadWhole(link, image, kImageHalfBytes);
        if (r != kBulkOk)
            return r == kShortTransfer ? r : PS_ERR_SEND;
        if (StopForRequest(link))
            return kCanceled; // the next command's control step ends the module's transfer
        return ReceiveDataBlock(link, image + kImageHalfBytes, kImageHalfBytes);
    }
    int total = -1; // stays -1 unless the stream ran to its last packet
    r = ReceiveUploadStream(link, image, kImageBytes, {-2, false}, &total);
    if (total >= 0 && length)
        *length = total;
    return r;
}
} // namespace

int PSUpImage(DeviceHandle h, unsigned int addr, unsigned char *image, int *length) {
    if (image == nullptr)
        return PS_ERR_SEND;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    TransferScope scope(*link);
    return scope.finish(UpImage(*link, addr, image, length));
}

namespace {
int DownImage(Link &link, unsigned int addr, const unsigned char *image, int length) {
    if (link.isSerial() && (length < 1 || length > kImageBytes))
        return PS_ERR_ARGUMENT; // the stream carries exactly `length` bytes of the caller's image
    int r = StartTransfer(link, addr, instruction::kDownImage, nullptr, 0);
    if (r != PS_OK)
        return r;
    if (link.isSerial())
        return SendDownloadStream(link, addr, image, length);

    uint8_t *block = link.scratch(kImageBytes);
    if (!block)
        return PS_ERR_MEMORY;
    for (int row = 0; row < kImageRows; ++row)
        std::memcpy(block + row * kImageColumns, image + (kImageRows - 1 - row) * kImageColumns,
                    kImageColumns);
    if (UsbControlStep(link, 1, kImageBytes, 2000) != PS_OK)
        return PS_ERR_ARGUMENT;
    for (int quarter = 0; quarter < kImageQuarters; ++quarter) {
        if (StopForRequest(link))
            return kCanceled;
        r = SendDataBlock(link, block + quarter * kImageQuarterBytes, kImageQuarterBytes);
        if (r != PS_OK)
            return r;
    }
    return PS_OK;
}
} // namespace

int PSDownImage(DeviceHandle h, unsigned int addr, const unsigned char *image, int length) {
    if (image == nullptr)
        return PS_ERR_RECEIVE;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    TransferScope scope(*link);
    return scope.finish(DownImage(*link, addr, image, length));
}
