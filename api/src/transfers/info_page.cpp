// The module's information page and its notepad.
#include "commands/command_helpers.h"
#include "links/block_io.h"
#include "transfers/streams.h"
#include "transfers/transfer_bounds.h"

#include <cstring>

using namespace vantor;

int PSReadInfPage(DeviceHandle h, unsigned int addr, unsigned char *page512) {
    if (page512 == nullptr)
        return -4;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return -1;
    int r = StartTransfer(*link, addr, 0x16, nullptr, 0);
    if (r != 0)
        return r;
    if (!link->isSerial()) {
        if (UsbControlStep(*link, 1, kInfoPageBytes, 2000) != 0)
            return -4;
        return ReceiveDataBlock(*link, page512, kInfoPageBytes);
    }
    int total = -1;
    r = ReceiveUploadStream(*link, page512, kInfoPageBytes, {-3, true}, &total);
    if (total < 0)
        return r;
    return total == 0 ? -2 : r;
}

int PSWriteInfo(DeviceHandle h, unsigned int addr, int page, const unsigned char *data32) {
    if (data32 == nullptr)
        return -1;
    uint8_t params[1 + kNotepadPageBytes];
    params[0] = Low(page);
    std::memcpy(params + 1, data32, kNotepadPageBytes);
    Link *link = LinkOf(h);
    if (link == nullptr)
        return -1;
    Body answer;
    return ExecuteCommand(*link, addr, 0x18, params, sizeof params, answer);
}

int PSReadInfo(DeviceHandle h, unsigned int addr, int page, unsigned char *data32) {
    if (data32 == nullptr)
        return -1;
    Body answer;
    int r = RunCommand(h, addr, 0x19, {Low(page)}, answer, kNotepadReadLength);
    if (r == 0) {
        if (answer.payloadLength() < 1 + kNotepadPageBytes)
            return -2;
        std::memcpy(data32, ReturnValues(answer), kNotepadPageBytes);
    }
    return r;
}
