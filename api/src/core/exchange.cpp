#include "core/exchange.h"

#include "core/trace.h"
#include "links/block_io.h"
#include "transfers/cancel.h"

#include <VantorAPIEx.h>

#include <chrono>
#include <cstring>

namespace vantor {
namespace {

using Clock = std::chrono::steady_clock;

bool Expired(Clock::time_point start, int timeoutMs) {
    return Clock::now() - start > std::chrono::milliseconds(timeoutMs);
}

bool SendSerial(Link &link, const uint8_t *frame, int length) {
    // A command goes out once the line has delivered what was queued before it (the end of a
    // download stream): its answer's time limit then counts from when the module can have it.
    if (length > kIdentifierOffset && frame[kIdentifierOffset] == kIdCommand)
        link.serial->drain();
    link.serial->purgeInput();
    if (!link.serial->clearErrors())
        return false;
    return link.serial->write(frame, static_cast<size_t>(length));
}

bool SendBlock(Link &link, const uint8_t *frame, int length) {
    if (!link.outChannelOpen)
        return false;
    if (UsbControlStep(link, 0, static_cast<uint32_t>(length), 2000) != PS_OK) {
        link.outChannelOpen = false;
        return false;
    }
    return UsbBulkWrite(link, frame, length) == kBulkOk;
}

// Bytes that still have to arrive before the 9-byte window can start with EF 01: the window
// is shifted by the position of the first possible header start (EF 01, or EF as its last
// byte), or by all 9 when there is none. Reading only that many never takes a byte of the
// frame's body or of a later frame.
size_t BytesToNextHeader(const uint8_t *window) {
    for (size_t i = 0; i < 8; ++i)
        if (window[i] == 0xEF && window[i + 1] == 0x01)
            return i;
    return window[8] == 0xEF ? 8 : 9;
}

// Serial receive: a 9-byte window slides over the byte stream until it starts with EF 01; it
// then holds header, address, identifier and length. Each phase has the full time limit. The
// bytes come from the port in batches (all that are waiting, up to what the phase still
// needs), and the time limit is tested once per batch: a batch arrives at one moment. The bytes
// the window drops before a start code are traced as noise, a phase that runs out as a timeout.
bool ReceiveSerial(Link &link, Body &body, int timeoutMs) {
    SerialPort &port = *link.serial;
    if (!port.clearErrors())
        return false;
    uint8_t frame[kMaxFrame] = {};
    uint8_t *window = frame;
    uint8_t noise[kTraceHeadBytes];
    int noiseCount = 0;
    size_t filled = 0; // bytes of the window that came from the port (the rest is its start)
    auto fail = [&] {
        port.clearErrors();
        return false;
    };

    auto start = Clock::now();
    for (;;) {
        uint8_t batch[9];
        const size_t need = BytesToNextHeader(window);
        if (need == 0)
            break;
        const size_t got = port.read(batch, need);
        if (got > 0) {
            // The real bytes among the `got` dropped at the window's front are noise.
            for (size_t i = 9 - filled; i < got; ++i, ++noiseCount)
                if (noiseCount < kTraceHeadBytes)
                    noise[noiseCount] = window[i];
            filled = filled + got > 9 ? 9 : filled + got;
            std::memmove(window, window + got, 9 - got);
            std::memcpy(window + 9 - got, batch, got);
        } else if (!port.clearErrors()) {
            return false; // the port is gone
        }
        if (BytesToNextHeader(window) == 0)
            break;
        if (StopForRequest(link))
            return fail(); // a cancelled transfer: no time limit ran out
        if (Expired(start, timeoutMs)) {
            TraceNoise(link, noise, noiseCount);
            TraceTimeout(link, timeoutMs, window + 9 - filled, static_cast<int>(filled));
            return fail();
        }
    }
    TraceNoise(link, noise, noiseCount);

    const int length = frame[7] << 8 | frame[8];
    const int total = 9 + length;
    if (total > kMaxFrame) {
        TraceInvalid(link, frame, 9);
        return fail(); // over-long: never stored past the buffer
    }
    int have = 9;
    start = Clock::now();
    while (length == 0 || have < total) {
        uint8_t discard[16];
        const size_t got = length == 0 ? port.read(discard, sizeof discard)
                                       : port.read(frame + have, static_cast<size_t>(total - have));
        if (got > 0) {
            if (length != 0)
                have += static_cast<int>(got);
        } else if (!port.clearErrors()) {
            return false;
        }
        if (StopForRequest(link))
            return fail(); // a cancelled transfer: no time limit ran out
        if (Expired(start, timeoutMs)) {
            if (length == 0)
                TraceInvalid(link, frame, 9);
            else
                TraceTimeout(link, timeoutMs, frame, have);
            return fail();
        }
    }

    if (length < 2) {
        TraceInvalid(link, frame, total);
        return fail(); // no room for a checksum: not a frame
    }
    const uint16_t sum = Checksum(frame + 6, length + 1);
    const uint16_t carried = static_cast<uint16_t>(frame[total - 2] << 8 | frame[total - 1]);
    TraceFrame(TraceDirection::Received, link, frame, total);
    if (sum != carried)
        return false;
    std::memcpy(body.bytes, frame + 6, static_cast<size_t>(length + 1));
    return true;
}

// The answer after an unfinished upload stream: the module ends the stream when the command
// comes, but the rest of a packet it was sending, or a packet already on the line, may come
// first. The bytes are gathered and searched for a whole answer frame with a good checksum;
// whatever comes before it belongs to the old stream.
bool ReceiveSerialAfterStream(Link &link, Body &body, int timeoutMs) {
    SerialPort &port = *link.serial;
    uint8_t bytes[2 * kMaxFrame];
    size_t have = 0;
    const auto start = Clock::now();
    for (;;) {
        if (have == sizeof bytes) {
            // No frame longer than kMaxFrame can start in the older half and still be whole.
            std::memmove(bytes, bytes + kMaxFrame, kMaxFrame);
            have = kMaxFrame;
        }
        const size_t got = port.read(bytes + have, sizeof bytes - have);
        if (got == 0 && !port.clearErrors())
            return false;
        have += got;
        for (size_t i = 0; i + 9 <= have; ++i) {
            if (bytes[i] != 0xEF || bytes[i + 1] != 0x01 || bytes[i + 6] != kIdAnswer)
                continue;
            const int length = bytes[i + 7] << 8 | bytes[i + 8];
            const size_t total = 9 + static_cast<size_t>(length);
            if (length < 2 || total > kMaxFrame || i + total > have)
                continue;
            const uint8_t *frame = bytes + i;
            const uint16_t carried =
                static_cast<uint16_t>(frame[total - 2] << 8 | frame[total - 1]);
            if (Checksum(frame + 6, length + 1) != carried)
                continue;
            TraceFrame(TraceDirection::Received, link, frame, static_cast<int>(total));
            std::memcpy(body.bytes, frame + 6, static_cast<size_t>(length + 1));
            link.staleStream = false;
            return true;
        }
        if (Expired(start, timeoutMs))
            return false;
    }
}

// Block receive: one read of readLength bytes holding the frame at its start.
bool ReceiveBlock(Link &link, Body &body, int readLength, int timeoutMs) {
    uint8_t block[kNotepadReadLength] = {};
    if (readLength <= 0 || readLength > static_cast<int>(sizeof block))
        return false;
    // No answer: the control step or every read attempt failed, or the read brought nothing.
    auto noAnswer = [&] {
        TraceTimeout(link, timeoutMs, nullptr, 0);
        return false;
    };
    if (UsbControlStep(link, 1, static_cast<uint32_t>(readLength),
                       ControlWaitForTimeout(timeoutMs)) != PS_OK)
        return noAnswer();
    int received = 0;
    if (UsbBulkRead(link, block, readLength, &received) != kBulkOk || received == 0)
        return noAnswer();
    auto invalid = [&] {
        TraceInvalid(link, block, received);
        return false;
    };
    if (received < 9 || block[0] != 0xEF || block[1] != 0x01)
        return invalid();
    const int length = block[7] << 8 | block[8];
    // The body (identifier, length, payload) must lie within the bytes read and the buffer.
    if (length < 2 || 7 + length > received || length + 1 > kBodyBufferSize)
        return invalid();
    TraceFrame(TraceDirection::Received, link, block,
               received < 9 + length ? received : 9 + length);
    std::memcpy(body.bytes, block + 6, static_cast<size_t>(length + 1));
    return true;
}

} // namespace

int ControlWaitForTimeout(int timeoutMs) {
    if (timeoutMs == 0)
        return 2000;
    if (timeoutMs == kCaptureTimeoutMs)
        return 1;
    return timeoutMs;
}

bool SendPacket(Link &link, uint32_t address, const Body &body) {
    uint8_t frame[kMaxFrame];
    int length = 0;
    return EncodeFrame(address, body, frame, &length) && SendFrame(link, frame, length);
}

bool SendFrame(Link &link, const uint8_t *frame, int length) {
    if (frame == nullptr || length <= 0 || length > kMaxFrame)
        return false;
    TraceFrame(TraceDirection::Sent, link, frame, length);
    if (link.isSerial())
        return link.serial && SendSerial(link, frame, length);
    return link.block && SendBlock(link, frame, length);
}

bool ReceivePacket(Link &link, Body &body, int readLength, int timeoutMs) {
    if (link.isSerial())
        return link.serial && ReceiveSerial(link, body, timeoutMs);
    return link.block && ReceiveBlock(link, body, readLength, timeoutMs);
}

bool ReceiveAnswer(Link &link, Body &body, int readLength, int timeoutMs) {
    if (link.isSerial() && link.staleStream)
        return link.serial && ReceiveSerialAfterStream(link, body, timeoutMs);
    return ReceivePacket(link, body, readLength, timeoutMs);
}

int CheckAnswer(uint8_t expectedId, const Body &body) {
    if (body.id() != expectedId)
        return PS_ERR_PACKET;
    return expectedId == kIdAnswer ? body.bytes[3] : PS_OK;
}

bool SendCommand(Link &link, uint32_t address, uint8_t instruction, const uint8_t *params,
                 int paramCount) {
    if (paramCount < 0 || paramCount + 1 > kMaxPayload)
        return false;
    uint8_t payload[kMaxPayload];
    payload[0] = instruction;
    if (paramCount > 0)
        std::memcpy(payload + 1, params, static_cast<size_t>(paramCount));
    Body command;
    command.clear();
    return MakeBody(kIdCommand, payload, paramCount + 1, command) &&
           SendPacket(link, address, command);
}

int ExecuteCommand(Link &link, uint32_t address, uint8_t instruction, const uint8_t *params,
                   int paramCount, Body &answer, int readLength, int timeoutMs) {
    answer.clear();
    // A request that came while no transfer ran ends with this call (transfers/cancel.h).
    struct ClearRequest {
        Link &link;
        ~ClearRequest() { link.cancelRequested.store(false); }
    } clearRequest{link};
    if (!SendCommand(link, address, instruction, params, paramCount))
        return PS_ERR_SEND;
    if (!ReceiveAnswer(link, answer, readLength, timeoutMs))
        return PS_ERR_RECEIVE;
    return CheckAnswer(kIdAnswer, answer);
}

} // namespace vantor
