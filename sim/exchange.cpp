/*
 * Turns a received command into the reply a link sends, applying faults on the way. OnPacket
 * filters and counts the command, then parks it or passes it to Carry; TakeReleased later feeds
 * the parked one into the same Carry. Carry leaves an armed answer or stall fault in members, and
 * Execute runs the module and builds the reply through AddAnswer and AddStream. Carry clears those
 * members before it returns, so they never reach the next command.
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
    // With an armed fault present, TakeAnswerFault is not called, so a fault set for the next
    // answer stays queued.
    AnswerFault fault = armed_answer_ ? *armed_answer_ : faults_.TakeAnswerFault();
    armed_answer_.reset();
    switch (fault) {
    case AnswerFault::None: EncodeFrame(module_.Address(), kAnswer, payload, reply.bytes); break;
    case AnswerFault::Noise:
        reply.bytes.insert(reply.bytes.end(), std::begin(kNoise), std::end(kNoise));
        EncodeFrame(module_.Address(), kAnswer, payload, reply.bytes);
        break;
    case AnswerFault::Checksum: {
        EncodeFrame(module_.Address(), kAnswer, payload, reply.bytes);
        // Add one to the 16-bit checksum, carrying into its high byte.
        uint8_t &low = reply.bytes.back();
        uint8_t &high = reply.bytes[reply.bytes.size() - 2];
        // A low byte of FF wraps to 0 and carries: 12FF becomes 1300.
        if (++low == 0)
            ++high;
        break;
    }
    case AnswerFault::Identifier:
        // Only the packet identifier is wrong here; the payload is the real answer.
        EncodeFrame(module_.Address(), kData, payload, reply.bytes);
        break;
    case AnswerFault::Drop: reply.drop = true; break;
    }
}

void Exchange::AddStream(const std::vector<uint8_t> &data, Reply &reply) {
    const size_t size = static_cast<size_t>(module_.PacketSize());
    std::optional<int> stall = armed_stall_ ? armed_stall_ : faults_.TakeStall();
    armed_stall_.reset();
    size_t sent = 0;
    for (size_t offset = 0; offset < data.size(); offset += size, ++sent) {
        // 300 bytes in packets of 128 go out as 128, 128 and 44, the third as kLastData. A stall
        // of 2 stops before that one, so the host never sees an end; a stall of 0 sends nothing.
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
    // Checked before counting, so ignored packets do not advance an armed countdown. A damaged
    // command for this address does.
    if (packet.address != module_.Address() || packet.id != kCommand)
        return {};
    std::optional<ArmedFault> armed = faults_.CountCommand();
    if (armed && armed->kind == ArmedFault::Kind::Hold) {
        // A copy, since the command outlives this call; status and link are kept because
        // TakeReleased is given neither.
        held_ = Held{packet, status, link};
        faults_.MarkHeld(packet.payload.empty() ? 0 : packet.payload[0]);
        Reply reply;
        reply.silent = true;
        return reply;
    }
    return Carry(packet, status, link, now, armed);
}

Reply Exchange::TakeReleased(Clock::time_point now) {
    // A command must be held here, which ReleaseDue confirms; an empty held_ may not be
    // dereferenced.
    Held held = std::move(*held_);
    held_.reset();
    // Also resets the release request, which would otherwise let the next held command go at once.
    faults_.ClearHeld();
    // No armed fault is passed, as the hold used it up, and the command is not counted again.
    return Carry(held.packet, held.status, held.link, now, std::nullopt);
}

Reply Exchange::Carry(const Packet &packet, ParseStatus status, LinkKind link,
                      Clock::time_point now, const std::optional<ArmedFault> &armed) {
    using Kind = ArmedFault::Kind;
    std::optional<uint8_t> forced;
    if (armed && armed->kind == Kind::Answer)
        armed_answer_ = armed->answer;
    if (armed && armed->kind == Kind::Stall)
        armed_stall_ = armed->count;
    if (armed && armed->kind == Kind::Fail)
        forced = armed->code;
    Reply reply = Execute(packet, status, link, now, forced);
    // A USB transfer has no answer to damage; a drop armed for it still closes the link.
    if (armed_answer_ == AnswerFault::Drop)
        reply.drop = true;
    // Cleared even when unused, for instance a stall armed for a command without an upload.
    armed_answer_.reset();
    armed_stall_.reset();
    // Execute has already run, so the module's state has changed; the download fields of the reply
    // stay set.
    if (armed && armed->kind == Kind::Lost) {
        // Carried out, but the answer (and any upload after it) never reaches the host.
        reply.bytes.clear();
        reply.raw.clear();
        reply.silent = true;
    }
    return reply;
}

Reply Exchange::Execute(const Packet &packet, ParseStatus status, LinkKind link,
                        Clock::time_point now, std::optional<uint8_t> forced) {
    Reply reply;
    // Comes before the forced codes, so a damaged command does not use up a failure queued for its
    // instruction.
    if (status != ParseStatus::Ok || packet.payload.empty()) {
        AddAnswer(code::kBadPacket, {}, reply);
        return reply;
    }
    const uint8_t instruction = packet.payload[0];
    const std::span<const uint8_t> params = std::span(packet.payload).subspan(1);
    // A code armed for this very command wins and leaves the queued failure's count untouched.
    if (!forced)
        forced = faults_.TakeFailure(instruction);
    if (forced) {
        // On USB the raw transfers have no answer to carry the code: the transfer fails.
        if (link == LinkKind::Serial || !RawOnUsb(instruction))
            AddAnswer(*forced, {}, reply);
        return reply;
    }
    Result r = module_.Execute(instruction, params, link, now);
    if (r.answer)
        AddAnswer(r.code, r.values, reply);
    // Only these two codes let a transfer follow, and none is set up once the link is to be
    // dropped.
    if (reply.drop || (r.code != code::kOk && r.code != code::kBurnReady))
        return reply;
    if (!r.upload.empty()) {
        if (link == LinkKind::Serial) {
            // On serial the stream joins the same bytes, right behind the answer.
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
    // No code means an empty reply. Carry has cleared its armed faults by now, so only a queued
    // answer fault can affect this answer.
    if (std::optional<uint8_t> code =
            module_.FinishDownload(kind, buffer, data, intact, bad_code, link))
        AddAnswer(*code, {}, reply);
    return reply;
}

} // namespace vmodule
