/*
 * Turns one received packet into everything the link has to send back, mixing in armed faults on
 * the way. OnPacket filters the packet, then either lets a forced failure stand in for execution
 * or runs the module and converts its result into an answer frame, followed by serial data packets
 * or a raw block. A download is only announced in the Reply; its data comes back later through
 * OnDownloadEnd. Faults are used up when taken, so the order of the checks decides which exchange
 * spends one.
 */
#include "exchange.h"

#include "codes.h"

namespace vmodule {

namespace {

// Instructions that move raw blocks on USB and UDisk and send no answer there.
bool RawOnUsb(uint8_t instruction) {
    switch (instruction) {
    case op::kUpChar:
    case op::kDownChar:
    case op::kUpImage:
    case op::kDownImage:
    case op::kReadInfPage:
    case op::kBurnCode: return true;
    default: return false;
    }
}

// Line noise before a damaged answer: a lone EF that does not start a frame among others.
constexpr uint8_t kNoise[] = {0x00, 0x5A, 0xEF, 0x13, 0xFF, 0xA5};

} // namespace

void Exchange::AddAnswer(uint8_t code, const std::vector<uint8_t> &values, Reply &reply) {
    std::vector<uint8_t> payload;
    payload.reserve(values.size() + 1);
    payload.push_back(code);
    payload.insert(payload.end(), values.begin(), values.end());
    switch (faults_.TakeAnswerFault()) {
    case AnswerFault::None: EncodeFrame(module_.Address(), kAnswer, payload, reply.bytes); break;
    case AnswerFault::Noise:
        reply.bytes.insert(reply.bytes.end(), std::begin(kNoise), std::end(kNoise));
        EncodeFrame(module_.Address(), kAnswer, payload, reply.bytes);
        break;
    case AnswerFault::Checksum: {
        EncodeFrame(module_.Address(), kAnswer, payload, reply.bytes);
        // Add one to the 16-bit checksum, carrying into its high byte.
        uint8_t &low = reply.bytes.back();
        // The frame was just appended, so its checksum is the last two bytes, high byte first: 01
        // FF becomes 02 00.
        uint8_t &high = reply.bytes[reply.bytes.size() - 2];
        if (++low == 0)
            ++high;
        break;
    }
    case AnswerFault::Identifier:
        EncodeFrame(module_.Address(), kData, payload, reply.bytes);
        break;
    case AnswerFault::Drop: reply.drop = true; break;
    }
}

void Exchange::AddStream(const std::vector<uint8_t> &data, Reply &reply) {
    const size_t size = static_cast<size_t>(module_.PacketSize());
    std::optional<int> stall = faults_.TakeStall();
    size_t sent = 0;
    for (size_t offset = 0; offset < data.size(); offset += size, ++sent) {
        // With 128-byte packets, 300 bytes go as 128, 128 and 44, the third marked last; a stall
        // of 2 stops before it, so no end mark is sent.
        if (stall && sent >= static_cast<size_t>(*stall))
            break;
        const size_t n = std::min(size, data.size() - offset);
        const bool last = offset + n >= data.size();
        EncodeFrame(module_.Address(), last ? kLastData : kData, std::span(data).subspan(offset, n),
                    reply.bytes);
    }
}

Reply Exchange::OnPacket(const Packet &packet, ParseStatus status, LinkKind link,
                         Clock::time_point now) {
    Reply reply;
    // Comes before the status check, so a damaged packet for another address gets no answer and
    // spends no fault.
    if (packet.address != module_.Address() || packet.id != kCommand)
        return reply;
    if (status != ParseStatus::Ok || packet.payload.empty()) {
        AddAnswer(code::kBadPacket, {}, reply);
        return reply;
    }
    const uint8_t instruction = packet.payload[0];
    const std::span<const uint8_t> params = std::span(packet.payload).subspan(1);
    // Spends one armed failure even when the raw transfer below sends nothing.
    if (std::optional<uint8_t> forced = faults_.TakeFailure(instruction)) {
        // On USB the raw transfers have no answer to carry the code: the transfer fails.
        if (link == LinkKind::Serial || !RawOnUsb(instruction))
            AddAnswer(*forced, {}, reply);
        return reply;
    }
    Result r = module_.Execute(instruction, params, link, now);
    if (r.answer)
        AddAnswer(r.code, r.values, reply);
    // The command has run by now; a dropped answer or a refusal ends here, requests no download
    // and leaves an armed stall for a later upload.
    if (reply.drop || (r.code != code::kOk && r.code != code::kBurnReady))
        return reply;
    if (!r.upload.empty()) {
        if (link == LinkKind::Serial) {
            AddStream(r.upload, reply);
        } else {
            reply.raw = std::move(r.upload);
            reply.pad_raw = r.pad_upload;
            if (std::optional<int> stall = faults_.TakeStall())
                reply.raw_limit = static_cast<size_t>(*stall) * module_.PacketSize();
        }
    }
    reply.download = r.download;
    reply.download_buffer = r.download_buffer;
    reply.download_size = r.download_size;
    return reply;
}

Reply Exchange::OnDownloadEnd(Transfer kind, uint8_t buffer, const std::vector<uint8_t> &data,
                              bool intact, uint8_t bad_code, LinkKind link) {
    Reply reply;
    // A returned code goes through AddAnswer, so an armed answer fault can hit this reply too.
    if (std::optional<uint8_t> code =
            module_.FinishDownload(kind, buffer, data, intact, bad_code, link))
        AddAnswer(*code, {}, reply);
    return reply;
}

} // namespace vmodule
