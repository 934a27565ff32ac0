#include "transfers/streams.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <cstring>

namespace vantor {

int StartTransfer(Link &link, uint32_t address, uint8_t instruction, const uint8_t *params,
                  int paramCount) {
    if (!SendCommand(link, address, instruction, params, paramCount))
        return PS_ERR_SEND;
    if (!link.isSerial())
        return PS_OK;
    Body answer;
    answer.clear();
    if (!ReceivePacket(link, answer, kAnswerReadLength, kDefaultTimeoutMs))
        return PS_ERR_RECEIVE;
    return CheckAnswer(kIdAnswer, answer);
}

int ReceiveUploadStream(Link &link, uint8_t *dest, int capacity, const UploadRules &rules,
                        int *total) {
    using Clock = std::chrono::steady_clock;
    int result = 0;
    int received = 0;
    const auto start = Clock::now();
    Body packet;
    for (;;) {
        packet.clear();
        if (!ReceivePacket(link, packet, kAnswerReadLength, kDefaultTimeoutMs))
            return PS_ERR_RECEIVE;
        const int n = packet.payloadLength();
        if (packet.id() == kIdAnswer && packet.bytes[3] != PS_OK)
            result = rules.answerInStreamCode;
        if (n > capacity - received)
            return PS_ERR_RECEIVE; // longer than the object it carries
        std::memcpy(dest + received, packet.payload(), static_cast<size_t>(n));
        received += n;
        if (rules.wholeStreamBudget && Clock::now() - start > std::chrono::milliseconds(8000))
            return PS_ERR_RECEIVE;
        if (packet.id() == kIdLastData)
            break;
    }
    *total = received;
    return result;
}

int SendDownloadStream(Link &link, uint32_t address, const uint8_t *data, int length) {
    const int size = link.packetSize;
    Body packet;
    int sent = 0;
    while (length - sent > size) {
        packet.clear();
        if (!MakeBody(kIdData, data + sent, size, packet) || !SendPacket(link, address, packet))
            return PS_ERR_SEND;
        sent += size;
    }
    packet.clear();
    if (!MakeBody(kIdLastData, data + sent, length - sent, packet) ||
        !SendPacket(link, address, packet))
        return PS_ERR_SEND;
    return PS_OK;
}

} // namespace vantor
