// Any command or any frame, for a command console and soak tests: the caller chooses the
// instruction and its parameters (or every byte of the frame) and the time limit, and gets the
// answer's payload back whole.
#include "command_helpers.h"

#include <algorithm>
#include <cstring>

using namespace vantor;

namespace {

// The notepad read is the one answer that needs a long USB read (32 bytes after the code).
constexpr int kReadNotepadInstruction = 0x19;
// Longest time limit a caller may ask for: ten minutes.
constexpr int kLongestTimeoutMs = 600000;

int AnswerReadLength(int instruction) {
    return instruction == kReadNotepadInstruction ? kNotepadReadLength : kAnswerReadLength;
}

bool ValidAnswerBuffer(const unsigned char *answer, int answerSize) {
    return answerSize >= 0 && (answer != nullptr || answerSize == 0);
}

bool ValidTimeout(int timeoutMs) {
    return timeoutMs >= 1 && timeoutMs <= kLongestTimeoutMs;
}

// Receives the answer packet and copies its payload out; the result as ExecuteCommand's.
int ReceiveAnswer(Link &link, int readLength, int timeoutMs, unsigned char *answer, int answerSize,
                  int *answerLength) {
    Body body;
    body.clear();
    if (!ReceivePacket(link, body, readLength, timeoutMs))
        return PS_ERR_RECEIVE;
    const int payload = std::max(0, body.payloadLength());
    if (answerLength != nullptr)
        *answerLength = payload;
    if (answer != nullptr)
        std::memcpy(answer, body.payload(), static_cast<size_t>(std::min(payload, answerSize)));
    return CheckAnswer(kIdAnswer, body);
}

} // namespace

int PSRawCommand(DeviceHandle h, unsigned int addr, int instruction, const unsigned char *params,
                 int paramCount, unsigned char *answer, int answerSize, int *answerLength,
                 int timeoutMs) {
    if (answerLength != nullptr)
        *answerLength = 0;
    if (instruction < 0 || instruction > 0xFF || paramCount < 0 || paramCount + 1 > kMaxPayload ||
        (params == nullptr && paramCount > 0) || !ValidAnswerBuffer(answer, answerSize) ||
        !ValidTimeout(timeoutMs))
        return PS_ERR_ARGUMENT;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    if (!SendCommand(*link, addr, static_cast<uint8_t>(instruction), params, paramCount))
        return PS_ERR_SEND;
    return ReceiveAnswer(*link, AnswerReadLength(instruction), timeoutMs, answer, answerSize,
                         answerLength);
}

int PSRawFrame(DeviceHandle h, const unsigned char *frame, int frameLength, unsigned char *answer,
               int answerSize, int *answerLength, int timeoutMs) {
    if (answerLength != nullptr)
        *answerLength = 0;
    if (frame == nullptr || frameLength < 1 || frameLength > kMaxFrame ||
        !ValidAnswerBuffer(answer, answerSize) || !ValidTimeout(timeoutMs))
        return PS_ERR_ARGUMENT;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    if (!SendFrame(*link, frame, frameLength))
        return PS_ERR_SEND;
    // The instruction byte follows the identifier and the length, when the frame has one.
    constexpr int kInstructionOffset = kIdentifierOffset + 3;
    const int instruction = frameLength > kInstructionOffset ? frame[kInstructionOffset] : -1;
    return ReceiveAnswer(*link, AnswerReadLength(instruction), timeoutMs, answer, answerSize,
                         answerLength);
}
