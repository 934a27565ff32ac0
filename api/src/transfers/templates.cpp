// Templates between a character buffer of the module and the PC.
#include "commands/command_helpers.h"
#include "core/instructions.h"
#include "links/block_io.h"
#include "transfers/cancel.h"
#include "transfers/streams.h"
#include "transfers/transfer_bounds.h"

#include <algorithm>
#include <cstring>

using namespace vantor;

namespace {
int UpChar(Link &link, unsigned int addr, int bufferId, unsigned char *data, int *length) {
    const uint8_t params[] = {Low(bufferId)};
    int r = StartTransfer(link, addr, instruction::kUpChar, params, 1);
    if (r != PS_OK)
        return r;
    if (!link.isSerial()) {
        const int templateLength = TemplateLength();
        *length = templateLength;
        if (UsbControlStep(link, 1, static_cast<uint32_t>(templateLength), 2000) != PS_OK)
            return PS_ERR_ARGUMENT;
        return ReceiveDataBlock(link, data, templateLength);
    }
    int total = -1; // stays -1 unless the stream ran to its last packet
    r = ReceiveUploadStream(link, data, kMaxTemplateBytes, {-3, true}, &total);
    if (total < 0)
        return r;
    *length = total;
    return total == 0 ? PS_ERR_RECEIVE : r;
}
} // namespace

int PSUpChar(DeviceHandle h, unsigned int addr, int bufferId, unsigned char *data, int *length) {
    if (!ValidBuffer(bufferId) || data == nullptr || length == nullptr)
        return PS_ERR_ARGUMENT;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    TransferScope scope(*link);
    return scope.finish(UpChar(*link, addr, bufferId, data, length));
}

namespace {
int DownChar(Link &link, unsigned int addr, int bufferId, const unsigned char *data, int length) {
    const uint8_t params[] = {Low(bufferId)};
    int r = StartTransfer(link, addr, instruction::kDownChar, params, 1);
    if (r != PS_OK)
        return r;
    if (link.isSerial())
        return SendDownloadStream(link, addr, data, length);
    // The module takes a whole template of the template length; a shorter caller's template
    // is padded with zeros rather than read past its end.
    const int templateLength = TemplateLength();
    uint8_t block[kMaxTemplateBytes] = {};
    std::memcpy(block, data, static_cast<size_t>(std::min(length, templateLength)));
    if (UsbControlStep(link, 1, static_cast<uint32_t>(templateLength), 2000) != PS_OK)
        return PS_ERR_ARGUMENT;
    return SendDataBlock(link, block, templateLength);
}
} // namespace

int PSDownChar(DeviceHandle h, unsigned int addr, int bufferId, const unsigned char *data,
               int length) {
    if (!ValidBuffer(bufferId) || data == nullptr || length < 1)
        return PS_ERR_ARGUMENT;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    TransferScope scope(*link);
    return scope.finish(DownChar(*link, addr, bufferId, data, length));
}
