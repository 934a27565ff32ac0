// Small helpers shared by the command functions: running one exchange on a handle and reading
// the answer's return values.
#pragma once

#include "core/exchange.h"
#include "core/library_state.h"

#include <initializer_list>

namespace vantor {

// Runs one command exchange on the link behind `handle`; -1 for a null handle.
inline int RunCommand(DeviceHandle handle, unsigned int address, uint8_t instruction,
                      std::initializer_list<uint8_t> params, Body &answer,
                      int readLength = kAnswerReadLength, int timeoutMs = kDefaultTimeoutMs) {
    answer.clear();
    Link *link = LinkOf(handle);
    if (link == nullptr)
        return PS_ERR_SEND;
    return ExecuteCommand(*link, address, instruction, params.begin(),
                          static_cast<int>(params.size()), answer, readLength, timeoutMs);
}

// An answer frame arrived (whatever its code or identifier): return values may be read.
inline bool AnswerArrived(int result) {
    return result != PS_ERR_SEND && result != PS_ERR_RECEIVE;
}

// Return value bytes begin after the confirmation code (body byte 4).
inline const uint8_t *ReturnValues(const Body &answer) {
    return answer.bytes + 4;
}
inline int ReturnValue16(const Body &answer, int offset) {
    const uint8_t *v = ReturnValues(answer) + offset;
    return v[0] << 8 | v[1];
}

inline uint8_t High(int value) {
    return static_cast<uint8_t>(value >> 8);
}
inline uint8_t Low(int value) {
    return static_cast<uint8_t>(value);
}

constexpr int kMaxPageId = 65535;

inline bool ValidBuffer(int bufferId) {
    return bufferId >= 1 && bufferId <= 3;
}

} // namespace vantor
