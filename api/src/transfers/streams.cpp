#include "transfers/streams.h"

#include "transfers/cancel.h"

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
    if (!ReceiveAnswer(link, answer, kAnswerReadLength, kDefaultTimeoutMs)) {
        if (!StopForRequest(link))
            return PS_ERR_RECEIVE;
        link.staleStream = true; // the answer, and the stream after it, may still come
        return kCanceled;
    }
    return CheckAnswer(kIdAnswer, answer);
}

int ReceiveUploadStream(Link &link, uint8_t *dest, int capacity, const UploadRules &rules,
                        int *total) {
    using Clock = std::chrono::steady_clock;
    int result = 0;
    int received = 0;
    const auto start = Clock::now();
    Body packet;
    // Until the last packet has come, a stream left here may go on until the next command,
    // whose answer then skips what is left of it.
    link.staleStream = true;
    for (;;) {
        packet.clear();
        if (StopForRequest(link))
            return kCanceled;
        if (!ReceivePacket(link, packet, kAnswerReadLength, kDefaultTimeoutMs))
            return StopForRequest(link) ? kCanceled : PS_ERR_RECEIVE;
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
    link.staleStream = false;
    *total = received;
    return result;
}

int SendDownloadStream(Link &link, uint32_t address, const uint8_t *data, int length) {
    const int size = link.packetSize;
    Body packet;
    int sent = 0;
    while (length - sent > size) {
        if (StopForRequest(link))
            return kCanceled; // the next command ends the download on the module
        packet.clear();
        if (!MakeBody(kIdData, data + sent, size, packet) || !SendPacket(link, address, packet))
            return PS_ERR_SEND;
        sent += size;
    }
    if (StopForRequest(link))
        return kCanceled;
    packet.clear();
    if (!MakeBody(kIdLastData, data + sent, length - sent, packet) ||
        !SendPacket(link, address, packet))
        return PS_ERR_SEND;
    return PS_OK;
}

} // namespace vantor
