// Capture, feature extraction, matching and searching.
#include "commands/command_helpers.h"

using namespace vantor;

namespace {

// Shared body of both searches, which differ only in the instruction byte. Bad arguments return -4
// before anything is sent. Page numbers go out high byte first: startPage 300 becomes 01 2C.
int Search(uint8_t instruction, DeviceHandle h, unsigned int addr, int bufferId, int startPage,
           int pageCount, int *pageId, int *score) {
    if (!ValidBuffer(bufferId) || startPage < 0 || pageCount < 0 || pageId == nullptr ||
        score == nullptr)
        return -4;
    Body answer;
    int r = RunCommand(
        h, addr, instruction,
        {Low(bufferId), High(startPage), Low(startPage), High(pageCount), Low(pageCount)}, answer);
    // This also holds for error codes such as 9, nothing found, so both outputs are overwritten
    // even without a match; callers must test the result for 0 first. Return bytes 01 2C 00 50
    // give page 300 and score 80.
    if (AnswerArrived(r)) {
        *pageId = ReturnValue16(answer, 0);
        *score = ReturnValue16(answer, 2);
    }
    return r;
}

// Commands whose only return value is one 16-bit page id.
int PageCommand(uint8_t instruction, DeviceHandle h, unsigned int addr, int *pageId) {
    // Tested before the exchange, so the module is not made to enroll a page whose number the
    // caller could not receive.
    if (pageId == nullptr)
        return -4;
    Body answer;
    int r = RunCommand(h, addr, instruction, {}, answer);
    if (AnswerArrived(r))
        *pageId = ReturnValue16(answer, 0);
    return r;
}

} // namespace

int PSGetImage(DeviceHandle h, unsigned int addr) {
    Body answer;
    // On a serial link each receive phase may take the full 160000 ms; on a block link
    // ControlWaitForTimeout turns this very value into a 1 ms control-step wait.
    return RunCommand(h, addr, 0x01, {}, answer, kAnswerReadLength, kCaptureTimeoutMs);
}

int PSGetImage_Enroll(DeviceHandle h, unsigned int addr) {
    Body answer;
    return RunCommand(h, addr, 0x29, {}, answer, kAnswerReadLength, kCaptureTimeoutMs);
}

int PSGenChar(DeviceHandle h, unsigned int addr, int bufferId) {
    Body answer;
    return RunCommand(h, addr, 0x02, {Low(bufferId)}, answer);
}

int PSMatch(DeviceHandle h, unsigned int addr, int *score) {
    Body answer;
    int r = RunCommand(h, addr, 0x03, {}, answer);
    // Unlike in Search, a null score is accepted. The score is also stored for code 8, no match.
    if (AnswerArrived(r) && score != nullptr)
        *score = ReturnValue16(answer, 0);
    return r;
}

int PSSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage, int pageCount,
             int *pageId, int *score) {
    return Search(0x04, h, addr, bufferId, startPage, pageCount, pageId, score);
}

int PSHighSpeedSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage, int pageCount,
                      int *pageId, int *score) {
    return Search(0x1B, h, addr, bufferId, startPage, pageCount, pageId, score);
}

int PSRegModule(DeviceHandle h, unsigned int addr) {
    Body answer;
    return RunCommand(h, addr, 0x05, {}, answer);
}

int PSEnroll(DeviceHandle h, unsigned int addr, int *pageId) {
    return PageCommand(0x10, h, addr, pageId);
}

int PSIdentify(DeviceHandle h, unsigned int addr, int *pageId) {
    return PageCommand(0x11, h, addr, pageId);
}

int PSGenBinImage(DeviceHandle h, unsigned int addr, int value) {
    Body answer;
    return RunCommand(h, addr, 0x1C, {Low(value)}, answer);
}
