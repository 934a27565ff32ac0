// Module registers, the parameter table and the library's template length.
#include "commands/command_helpers.h"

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
    return RunCommand(h, addr, 0x0E, {Low(reg), Low(value)}, answer);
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
    // The link takes the new size only once the module has confirmed it, so both ends keep cutting
    // data alike. LinkOf cannot be null here, since RunCommand returns -1 for a null handle.
    if (r == 0)
        LinkOf(h)->packetSize = PacketSizeOfCode(packetSizeCode);
    return r;
}

int PSReadParTable(DeviceHandle h, unsigned int addr, unsigned char *table16) {
    if (table16 == nullptr)
        return -2;
    Body answer;
    int r = RunCommand(h, addr, 0x0F, {}, answer);
    if (r == 0) {
        // The payload length counts the confirmation code, so a full table needs 17 bytes; a
        // shorter answer leaves table16 untouched.
        if (answer.payloadLength() < 1 + 16)
            return -2;
        std::memcpy(table16, ReturnValues(answer), 16);
    }
    return r;
}

int PSGetCharLen(int *length) {
    if (length == nullptr)
        return -4;
    *length = TemplateLength();
    return 0;
}

int PSSetCharLen(int length) {
    // Template transfers read this many bytes into a caller's buffer of at most 2048.
    if (length < 1 || length > kMaxTemplateLength)
        return -4;
    // No handle is involved, so the length is not tied to one link.
    SetTemplateLength(length);
    return 0;
}
