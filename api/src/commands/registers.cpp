// Module registers, the parameter table and the library's template length.
#include "commands/command_helpers.h"
#include "core/instructions.h"

#include <cstring>

using namespace vantor;

namespace {
constexpr int kRegisterBaud = 4;
constexpr int kRegisterSecurity = 5;
constexpr int kRegisterPacketSize = 6;
constexpr int kMaxTemplateLength = 2048;
} // namespace

int PSWriteReg(DeviceHandle h, unsigned int addr, int reg, int value) {
    Body answer;
    return RunCommand(h, addr, instruction::kWriteReg, {Low(reg), Low(value)}, answer);
}

// The value is a multiple of 9600, so 6 stands for 57600 baud. Only the module's register is
// written; the rate of the open port is not changed here.
int PSSetBaud(DeviceHandle h, unsigned int addr, int baudMultiple) {
    return PSWriteReg(h, addr, kRegisterBaud, baudMultiple);
}

int PSSetSecurLevel(DeviceHandle h, unsigned int addr, int level) {
    return PSWriteReg(h, addr, kRegisterSecurity, level);
}

int PSSetPacketSize(DeviceHandle h, unsigned int addr, int packetSizeCode) {
    int r = PSWriteReg(h, addr, kRegisterPacketSize, packetSizeCode);
    if (r == PS_OK)
        LinkOf(h)->packetSize = PacketSizeOfCode(packetSizeCode);
    return r;
}

int PSReadParTable(DeviceHandle h, unsigned int addr, unsigned char *table16) {
    if (table16 == nullptr)
        return PS_ERR_RECEIVE;
    Body answer;
    int r = RunCommand(h, addr, instruction::kReadParTable, {}, answer);
    if (r == PS_OK) {
        if (answer.payloadLength() < 1 + 16)
            return PS_ERR_RECEIVE;
        std::memcpy(table16, ReturnValues(answer), 16);
    }
    return r;
}

int PSGetCharLen(int *length) {
    if (length == nullptr)
        return PS_ERR_ARGUMENT;
    *length = TemplateLength();
    return PS_OK;
}

int PSSetCharLen(int length) {
    // Template transfers read this many bytes into a caller's buffer of at most 2048.
    if (length < 1 || length > kMaxTemplateLength)
        return PS_ERR_ARGUMENT;
    SetTemplateLength(length);
    return PS_OK;
}
