// Burning a code image into the module's flash, the online update and the user-defined
// command.
#include "commands/command_helpers.h"
#include "core/instructions.h"
#include "links/block_io.h"
#include "transfers/streams.h"
#include "transfers/transfer_bounds.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

using namespace vantor;

namespace {

constexpr int kSerialCodeBytes = 64 * 1024 + 256; // what a serial burn always streams
constexpr auto kBurnWait = std::chrono::milliseconds(5000);

// The module expects the image in 16-bit words with the other byte first.
void SwapBytePairs(unsigned char *code, int length) {
    for (int i = 0; i + 1 < length; i += 2) {
        unsigned char first = code[i];
        code[i] = code[i + 1];
        code[i + 1] = first;
    }
}

int BurnOverUsb(Link &link, const unsigned char *code, int length) {
    uint8_t *block = link.scratch(kImageBytes);
    if (!block)
        return PS_ERR_MEMORY;
    std::memset(block, 0, kImageBytes);
    std::memcpy(block, code, static_cast<size_t>(length));
    if (UsbControlStep(link, 1, kImageBytes, 2000) != PS_OK)
        return PS_ERR_ARGUMENT;
    for (int quarter = 0; quarter < kImageQuarters; ++quarter) {
        const int r = SendDataBlock(link, block + quarter * kImageQuarterBytes, kImageQuarterBytes);
        if (r != PS_OK)
            return r;
    }
    std::this_thread::sleep_for(kBurnWait);
    return PS_OK;
}

int BurnOverSerial(Link &link, uint32_t address, const unsigned char *code, int length) {
    Body answer;
    answer.clear();
    if (!ReceivePacket(link, answer, kAnswerReadLength, kDefaultTimeoutMs))
        return PS_ERR_RECEIVE;
    int r = CheckAnswer(kIdAnswer, answer);
    if (r != PS_OK && r != PS_BURN_DATA_ACK)
        return r;
    // The stream is always 65,792 bytes; a shorter image is followed by zeros instead of
    // whatever lies behind the caller's buffer.
    uint8_t *stream = link.scratch(kSerialCodeBytes);
    if (!stream)
        return PS_ERR_MEMORY;
    std::memset(stream, 0, kSerialCodeBytes);
    std::memcpy(stream, code, static_cast<size_t>(std::min(length, kSerialCodeBytes)));
    if (SendDownloadStream(link, address, stream, kSerialCodeBytes) != PS_OK)
        return PS_ERR_SEND;
    // The module burns once it has the whole stream: the wait starts when the line has
    // delivered what it still held (several seconds at 9600).
    link.serial->drain();
    std::this_thread::sleep_for(kBurnWait);
    answer.clear();
    if (!ReceivePacket(link, answer, kAnswerReadLength, kDefaultTimeoutMs))
        return PS_ERR_RECEIVE;
    return CheckAnswer(kIdAnswer, answer);
}

} // namespace

int PSBurnCode(DeviceHandle h, unsigned int addr, int mode, unsigned char *code, int length) {
    if (code == nullptr)
        return PS_ERR_RECEIVE;
    Link *link = LinkOf(h);
    if (link == nullptr)
        return PS_ERR_SEND;
    if (length < 0 || (!link->isSerial() && length > kImageBytes))
        return PS_ERR_ARGUMENT; // a USB burn carries the image in one 73,728-byte block
    const uint8_t modeByte = Low(mode);
    if (!SendCommand(*link, addr, instruction::kBurnCode, &modeByte, 1))
        return PS_ERR_SEND;
    SwapBytePairs(code, length);
    if (link->isSerial())
        return BurnOverSerial(*link, addr, code, length);
    return BurnOverUsb(*link, code, length);
}

int PSUpdatOnline(DeviceHandle h, unsigned int addr, unsigned char *code, int length) {
    return PSBurnCode(h, addr, 1, code, length);
}

int PSDoUserDefine(DeviceHandle h, unsigned int addr, int first, int second) {
    Body answer;
    return RunCommand(h, addr, instruction::kDoUserDefine, {Low(first), Low(second)}, answer);
}
