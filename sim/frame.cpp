/*
 * Turns packets into wire frames and back, and cuts frames out of a byte stream. Encoder and
 * parser share Checksum, so both sides count the same bytes. FrameScanner collects input in
 * buffer_ and runs ParseFrame on what is left of it; the status decides whether it waits for more,
 * searches for another header byte or hands out a packet.
 */
#include "frame.h"

#include <algorithm>

namespace vmodule {

namespace {
constexpr uint8_t kHeader0 = 0xEF, kHeader1 = 0x01;
constexpr size_t kFixedPart = 9; // header, address, identifier, length
} // namespace

uint16_t Checksum(uint8_t id, std::span<const uint8_t> payload) {
    // The length field also counts the two checksum bytes. With id 1 and the single payload byte
    // 0x1D, length is 3 and the sum is 1 + 0 + 3 + 0x1D = 0x21.
    const size_t length = payload.size() + 2;
    unsigned sum = id + ((length >> 8) & 0xFF) + (length & 0xFF);
    for (uint8_t b : payload)
        sum += b;
    return static_cast<uint16_t>(sum & 0xFFFF);
}

void EncodeFrame(uint32_t address, uint8_t id, std::span<const uint8_t> payload,
                 std::vector<uint8_t> &out) {
    const size_t length = payload.size() + 2;
    const uint16_t sum = Checksum(id, payload);
    out.push_back(kHeader0);
    out.push_back(kHeader1);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(address >> shift));
    out.push_back(id);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), payload.begin(), payload.end());
    out.push_back(static_cast<uint8_t>(sum >> 8));
    out.push_back(static_cast<uint8_t>(sum));
}

ParseStatus ParseFrame(std::span<const uint8_t> bytes, Packet &packet, size_t &used) {
    used = 1;
    if (bytes.empty())
        return ParseStatus::Incomplete;
    if (bytes[0] != kHeader0)
        return ParseStatus::Malformed;
    if (bytes.size() < 2)
        return ParseStatus::Incomplete;
    if (bytes[1] != kHeader1)
        return ParseStatus::Malformed;
    if (bytes.size() < kFixedPart)
        return ParseStatus::Incomplete;
    const size_t length = (size_t{bytes[7]} << 8) | bytes[8];
    // Checked before waiting for the rest, so that an impossible length is rejected at once
    // instead of stalling the stream. The largest length accepted is 350 - 9 = 341.
    if (length < 2 || kFixedPart + length > kMaxFrame)
        return ParseStatus::Malformed;
    const size_t total = kFixedPart + length;
    if (bytes.size() < total)
        return ParseStatus::Incomplete;
    packet.address = (uint32_t{bytes[2]} << 24) | (uint32_t{bytes[3]} << 16) |
                     (uint32_t{bytes[4]} << 8) | bytes[5];
    packet.id = bytes[6];
    packet.payload.assign(bytes.begin() + kFixedPart, bytes.begin() + total - 2);
    used = total;
    const uint16_t got = static_cast<uint16_t>((bytes[total - 2] << 8) | bytes[total - 1]);
    return got == Checksum(packet.id, packet.payload) ? ParseStatus::Ok : ParseStatus::BadChecksum;
}

void FrameScanner::Feed(std::span<const uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

bool FrameScanner::Next(Packet &packet, ParseStatus &status) {
    size_t start = 0;
    bool found = false;
    while (start < buffer_.size()) {
        size_t used = 0;
        status = ParseFrame(std::span(buffer_).subspan(start), packet, used);
        if (status == ParseStatus::Incomplete)
            break;
        if (status == ParseStatus::Malformed) {
            // Skip to the next possible header byte.
            auto next = std::find(buffer_.begin() + start + 1, buffer_.end(), kHeader0);
            // With no header byte left, start becomes the buffer size, which ends the loop and
            // discards the noise.
            start = static_cast<size_t>(next - buffer_.begin());
            continue;
        }
        start += used;
        found = true;
        break;
    }
    // Runs on every way out: skipped noise and a taken frame go, while a partial frame stays for
    // the next Feed.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
    return found;
}

} // namespace vmodule
