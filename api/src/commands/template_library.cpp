// The flash template library: store, load, delete, empty, count and the index table.
#include "commands/command_helpers.h"
#include "core/instructions.h"

#include <cstring>

using namespace vantor;

namespace {

// A page id above 65535 would wrap to another page in its two bytes.
bool ValidPage(int pageId) {
    // Both ends are allowed: 65535 goes out as FF FF, whereas 65536 would become 00 00 and name
    // page 0.
    return pageId >= 0 && pageId <= kMaxPageId;
}

int BufferPageCommand(uint8_t instruction, DeviceHandle h, unsigned int addr, int bufferId,
                      int pageId) {
    if (!ValidBuffer(bufferId) || !ValidPage(pageId))
        return PS_ERR_ARGUMENT;
    Body answer;
    return RunCommand(h, addr, instruction, {Low(bufferId), High(pageId), Low(pageId)}, answer);
}

} // namespace

int PSStoreChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId) {
    return BufferPageCommand(instruction::kStoreChar, h, addr, bufferId, pageId);
}

int PSLoadChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId) {
    return BufferPageCommand(instruction::kLoadChar, h, addr, bufferId, pageId);
}

int PSDelChar(DeviceHandle h, unsigned int addr, int startPage, int count) {
    if (!ValidPage(startPage) || count < 1)
        return PS_ERR_ARGUMENT;
    Body answer;
    return RunCommand(h, addr, instruction::kDelChar,
                      {High(startPage), Low(startPage), High(count), Low(count)}, answer);
}

int PSEmpty(DeviceHandle h, unsigned int addr) {
    Body answer;
    return RunCommand(h, addr, instruction::kEmpty, {}, answer);
}

int PSTemplateNum(DeviceHandle h, unsigned int addr, int *count) {
    if (count == nullptr)
        return PS_ERR_ARGUMENT;
    Body answer;
    int r = RunCommand(h, addr, instruction::kTemplateNum, {}, answer);
    if (AnswerArrived(r))
        *count = ReturnValue16(answer, 0);
    return r;
}

int PSReadIndexTable(DeviceHandle h, unsigned int addr, int page, unsigned char *table32) {
    if (table32 == nullptr)
        return PS_ERR_ARGUMENT;
    Body answer;
    int r = RunCommand(h, addr, instruction::kReadIndexTable, {Low(page)}, answer);
    if (r == PS_OK) {
        if (answer.payloadLength() < 1 + 32)
            return PS_ERR_RECEIVE; // an answer too short to hold the index page
        std::memcpy(table32, ReturnValues(answer), 32);
    }
    return r;
}
