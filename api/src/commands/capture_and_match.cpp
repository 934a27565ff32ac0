// Capture, feature extraction, matching and searching.
#include "commands/command_helpers.h"
#include "core/instructions.h"

using namespace vantor;

namespace {

int Search(uint8_t instruction, DeviceHandle h, unsigned int addr, int bufferId, int startPage,
           int pageCount, int *pageId, int *score) {
    if (!ValidBuffer(bufferId) || startPage < 0 || pageCount < 0 || pageId == nullptr ||
        score == nullptr)
        return PS_ERR_ARGUMENT;
    Body answer;
    int r = RunCommand(
        h, addr, instruction,
        {Low(bufferId), High(startPage), Low(startPage), High(pageCount), Low(pageCount)}, answer);
    if (AnswerArrived(r)) {
        *pageId = ReturnValue16(answer, 0);
        *score = ReturnValue16(answer, 2);
    }
    return r;
}

// Commands whose only return value is one 16-bit page id.
int PageCommand(uint8_t instruction, DeviceHandle h, unsigned int addr, int *pageId) {
    if (pageId == nullptr)
        return PS_ERR_ARGUMENT;
    Body answer;
    int r = RunCommand(h, addr, instruction, {}, answer);
    if (AnswerArrived(r))
        *pageId = ReturnValue16(answer, 0);
    return r;
}

} // namespace

int PSGetImage(DeviceHandle h, unsigned int addr) {
    Body answer;
    return RunCommand(h, addr, instruction::kGetImage, {}, answer, kAnswerReadLength,
                      kCaptureTimeoutMs);
}

int PSGetImage_Enroll(DeviceHandle h, unsigned int addr) {
    Body answer;
    return RunCommand(h, addr, instruction::kGetImageEnroll, {}, answer, kAnswerReadLength,
                      kCaptureTimeoutMs);
}

int PSGenChar(DeviceHandle h, unsigned int addr, int bufferId) {
    Body answer;
    return RunCommand(h, addr, instruction::kGenChar, {Low(bufferId)}, answer);
}

int PSMatch(DeviceHandle h, unsigned int addr, int *score) {
    Body answer;
    int r = RunCommand(h, addr, instruction::kMatch, {}, answer);
    if (AnswerArrived(r) && score != nullptr)
        *score = ReturnValue16(answer, 0);
    return r;
}

int PSSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage, int pageCount,
             int *pageId, int *score) {
    return Search(instruction::kSearch, h, addr, bufferId, startPage, pageCount, pageId, score);
}

int PSHighSpeedSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage, int pageCount,
                      int *pageId, int *score) {
    return Search(instruction::kHighSpeedSearch, h, addr, bufferId, startPage, pageCount, pageId,
                  score);
}

int PSRegModule(DeviceHandle h, unsigned int addr) {
    Body answer;
    return RunCommand(h, addr, instruction::kRegModule, {}, answer);
}

int PSEnroll(DeviceHandle h, unsigned int addr, int *pageId) {
    return PageCommand(instruction::kEnroll, h, addr, pageId);
}

int PSIdentify(DeviceHandle h, unsigned int addr, int *pageId) {
    return PageCommand(instruction::kIdentify, h, addr, pageId);
}

int PSGenBinImage(DeviceHandle h, unsigned int addr, int value) {
    Body answer;
    return RunCommand(h, addr, instruction::kGenBinImage, {Low(value)}, answer);
}
