// The flash template library: store, load, delete, empty, count and the index table.
#include "commands/command_helpers.h"

#include <cstring>

using namespace vantor;

namespace {

// A page id above 65535 would wrap to another page in its two bytes.
bool ValidPage(int pageId) {
    // Both ends are allowed: 65535 goes out as FF FF, whereas 65536 would become 00 00 and name
    // page 0.
    return pageId >= 0 && pageId <= kMaxPageId;
}

// Store and load share one parameter layout: buffer, then page high byte first. Buffer 1 and page
// 300 go out as 01 01 2C.
int BufferPageCommand(uint8_t instruction, DeviceHandle h, unsigned int addr, int bufferId,
                      int pageId) {
    if (!ValidBuffer(bufferId) || !ValidPage(pageId))
        return -4;
    Body answer;
    return RunCommand(h, addr, instruction, {Low(bufferId), High(pageId), Low(pageId)}, answer);
}

} // namespace

int PSStoreChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId) {
    return BufferPageCommand(0x06, h, addr, bufferId, pageId);
}

int PSLoadChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId) {
    return BufferPageCommand(0x07, h, addr, bufferId, pageId);
}

int PSDelChar(DeviceHandle h, unsigned int addr, int startPage, int count) {
    // A count of 0 is refused here rather than left to the module. Start page 300 with count 5 is
    // sent as 01 2C 00 05.
    if (!ValidPage(startPage) || count < 1)
        return -4;
    Body answer;
    return RunCommand(h, addr, 0x0C, {High(startPage), Low(startPage), High(count), Low(count)},
                      answer);
}

int PSEmpty(DeviceHandle h, unsigned int addr) {
    Body answer;
    // A result of -2 means the command went out but no valid answer came, so the library may
    // already be empty.
    return RunCommand(h, addr, 0x0D, {}, answer);
}

int PSTemplateNum(DeviceHandle h, unsigned int addr, int *count) {
    if (count == nullptr)
        return -4;
    Body answer;
    int r = RunCommand(h, addr, 0x1D, {}, answer);
    // The count is stored for non-zero confirmation codes too, so it is meaningful only when the
    // result is 0.
    if (AnswerArrived(r))
        *count = ReturnValue16(answer, 0);
    return r;
}

int PSReadIndexTable(DeviceHandle h, unsigned int addr, int page, unsigned char *table32) {
    if (table32 == nullptr)
        return -4;
    Body answer;
    int r = RunCommand(h, addr, 0x1F, {Low(page)}, answer);
    if (r == 0) {
        // A full index page is 33 payload bytes with the confirmation code. In table32 for page 1,
        // bit 3 of byte 2 stands for library page 256 + 16 + 3 = 275.
        if (answer.payloadLength() < 1 + 32)
            return -2; // an answer too short to hold the index page
        std::memcpy(table32, ReturnValues(answer), 32);
    }
    return r;
}
