// Password, module address, random number and port control.
#include "commands/command_helpers.h"
#include "core/instructions.h"

#include <cstring>

using namespace vantor;

namespace {

int FourByteCommand(uint8_t instruction, DeviceHandle h, unsigned int addr,
                    const unsigned char *bytes, int timeoutMs = kDefaultTimeoutMs) {
    if (bytes == nullptr)
        return PS_ERR_ARGUMENT;
    Body answer;
    return RunCommand(h, addr, instruction, {bytes[0], bytes[1], bytes[2], bytes[3]}, answer,
                      kAnswerReadLength, timeoutMs);
}

} // namespace

int PSSetPwd(DeviceHandle h, unsigned int addr, const unsigned char *password4) {
    return FourByteCommand(instruction::kSetPwd, h, addr, password4);
}

int PSVfyPwd(DeviceHandle h, unsigned int addr, const unsigned char *password4) {
    return FourByteCommand(instruction::kVfyPwd, h, addr, password4, kPasswordTimeoutMs);
}

int PSSetChipAddr(DeviceHandle h, unsigned int addr, const unsigned char *newAddress4) {
    return FourByteCommand(instruction::kSetChipAddr, h, addr, newAddress4);
}

int PSGetRandomData(DeviceHandle h, unsigned int addr, unsigned char *random4) {
    if (random4 == nullptr)
        return PS_ERR_SEND;
    Body answer;
    int r = RunCommand(h, addr, instruction::kGetRandomData, {}, answer);
    if (r == PS_OK) {
        if (answer.payloadLength() < 1 + 4)
            return PS_ERR_RECEIVE;
        std::memcpy(random4, ReturnValues(answer), 4);
    }
    return r;
}

int PSPortControl(DeviceHandle h, unsigned int addr, int value) {
    Body answer;
    return RunCommand(h, addr, instruction::kPortControl, {Low(value)}, answer);
}
