// The module's information page and its notepad.
#include "commands/command_helpers.h"
#include "core/instructions.h"
#include "links/block_io.h"
#include "transfers/cancel.h"
#include "transfers/streams.h"
#include "transfers/transfer_bounds.h"

#include <cstring>

using namespace vantor;

namespace {
int ReadInfPage(Link &link, unsigned int addr, unsigned char *page512) {
    int r = StartTransfer(link, addr, instruction::kReadInfPage, nullptr, 0);
    if (r != PS_OK)
        return r;
    if (!link.isSerial()) {
        if (UsbControlStep(link, 1, kInfoPageBytes, 2000) != PS_OK)
            return PS_ERR_ARGUMENT;
        return ReceiveDataBlock(link, page512, kInfoPageBytes);
    }
    int total = -1;
    r = ReceiveUploadStream(link, page512, kInfoPageBytes, {-3, true}, &total);
    if (total < 0)
        return r;
    return total == 0 ? PS_ERR_RECEIVE : r;
}
} // namespace

int PSReadInfPage(DeviceHandle h, unsigned int addr, unsigned char *page512) {
    if (page512 == nullptr)
        return PS_ERR_ARGUMENT;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    TransferScope scope(*link);
    return scope.finish(ReadInfPage(*link, addr, page512));
}

int PSWriteInfo(DeviceHandle h, unsigned int addr, int page, const unsigned char *data32) {
    if (data32 == nullptr)
        return PS_ERR_SEND;
    uint8_t params[1 + kNotepadPageBytes];
    params[0] = Low(page);
    std::memcpy(params + 1, data32, kNotepadPageBytes);
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    Body answer;
    return ExecuteCommand(*link, addr, instruction::kWriteInfo, params, sizeof params, answer);
}

int PSReadInfo(DeviceHandle h, unsigned int addr, int page, unsigned char *data32) {
    if (data32 == nullptr)
        return PS_ERR_SEND;
    Body answer;
    int r = RunCommand(h, addr, instruction::kReadInfo, {Low(page)}, answer, kNotepadReadLength);
    if (r == PS_OK) {
        if (answer.payloadLength() < 1 + kNotepadPageBytes)
            return PS_ERR_RECEIVE;
        std::memcpy(data32, ReturnValues(answer), kNotepadPageBytes);
    }
    return r;
}
