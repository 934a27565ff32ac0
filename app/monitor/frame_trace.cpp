/*
 * Turns trace lines into the entries a monitor lists. ParseLine reads a text line into byte
 * values, Split cuts these into address, packet identifier and payload, and EntryBuilder::add uses
 * Split to sort frames into commands, answers, data transfers and raw frames. A masked byte
 * travels through as -1, so code that calculates with a byte has to rule that value out first.
 * Frames must be added in trace order, because a data packet can join only the newest entry.
 */
#include "frame_trace.h"

#include <cstdio>
#include <sstream>

namespace pb::trace {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

struct Named {
    int code;
    const char *name;
};

// The instruction codes the library sends and the functions that send them.
constexpr Named kInstructions[] = {
    {0x01, "PSGetImage"},       {0x02, "PSGenChar"},         {0x03, "PSMatch"},
    {0x04, "PSSearch"},         {0x05, "PSRegModule"},       {0x06, "PSStoreChar"},
    {0x07, "PSLoadChar"},       {0x08, "PSUpChar"},          {0x09, "PSDownChar"},
    {0x0A, "PSUpImage"},        {0x0B, "PSDownImage"},       {0x0C, "PSDelChar"},
    {0x0D, "PSEmpty"},          {0x0E, "PSWriteReg"},        {0x0F, "PSReadParTable"},
    {0x10, "PSEnroll"},         {0x11, "PSIdentify"},        {0x12, "PSSetPwd"},
    {0x13, "PSVfyPwd"},         {0x14, "PSGetRandomData"},   {0x15, "PSSetChipAddr"},
    {0x16, "PSReadInfPage"},    {0x17, "PSPortControl"},     {0x18, "PSWriteInfo"},
    {0x19, "PSReadInfo"},       {0x1A, "PSBurnCode"},        {0x1B, "PSHighSpeedSearch"},
    {0x1C, "PSGenBinImage"},    {0x1D, "PSTemplateNum"},     {0x1E, "PSDoUserDefine"},
    {0x1F, "PSReadIndexTable"}, {0x29, "PSGetImage_Enroll"},
};

bool IsDataPacket(int packetId) {
    return packetId == 0x02 || packetId == 0x08;
}

} // namespace

std::optional<TracedFrame> ParseLine(const std::string &line) {
    std::istringstream in(line);
    TracedFrame frame;
    std::string direction;
    if (!(in >> frame.time >> direction >> frame.link))
        return std::nullopt;
    // The size is tested first so that indexes 2, 5 and 8 exist.
    if (frame.time.size() != 12 || frame.time[2] != ':' || frame.time[5] != ':' ||
        frame.time[8] != '.')
        return std::nullopt;
    if (direction == ">")
        frame.direction = Direction::Sent;
    else if (direction == "<")
        frame.direction = Direction::Received;
    else
        return std::nullopt;
    if (frame.link != "serial" && frame.link != "usb" && frame.link != "udisk")
        return std::nullopt;
    std::string token;
    while (in >> token) {
        if (token == "**") {
            frame.bytes.push_back(-1);
            continue;
        }
        if (token.size() != 2 || HexDigit(token[0]) < 0 || HexDigit(token[1]) < 0)
            return std::nullopt;
        // Two digits give 0 to 255, for example EF as 14 * 16 + 15 = 239, so -1 can only mean a
        // masked byte.
        frame.bytes.push_back(HexDigit(token[0]) * 16 + HexDigit(token[1]));
    }
    if (frame.bytes.empty())
        return std::nullopt;
    return frame;
}

FrameParts Split(const TracedFrame &frame) {
    FrameParts parts;
    const std::vector<int> &b = frame.bytes;
    // The shortest frame has nine bytes up to the end of the length field and two of checksum.
    if (b.size() < 11 || b[0] != 0xEF || b[1] != 0x01)
        return parts;
    // A masked byte here would put -1 into the sums below; in the payload it is allowed.
    for (int i = 2; i <= 8; ++i)
        if (b[i] < 0)
            return parts;
    const int length = b[7] * 256 + b[8];
    // The length counts payload and checksum: 00 03 asks for 9 + 3 = 12 bytes in all and leaves
    // one payload byte, at index 9.
    if (length < 2 || static_cast<int>(b.size()) != 9 + length)
        return parts;
    parts.address = static_cast<std::uint32_t>(b[2]) << 24 |
                    static_cast<std::uint32_t>(b[3]) << 16 | static_cast<std::uint32_t>(b[4]) << 8 |
                    static_cast<std::uint32_t>(b[5]);
    parts.packetId = b[6];
    parts.payload.assign(b.begin() + 9, b.end() - 2);
    parts.wellFormed = true;
    return parts;
}

std::string InstructionName(int code) {
    for (const Named &entry : kInstructions)
        if (entry.code == code)
            return entry.name;
    return {};
}

bool EntryBuilder::add(const TracedFrame &frame) {
    const FrameParts parts = Split(frame);
    MonitorEntry entry;
    entry.time = frame.time;
    entry.link = frame.link;
    entry.direction = frame.direction;
    entry.address = parts.address;
    // Such a frame is still listed, with kind Other, address 0 and its traced bytes.
    if (!parts.wellFormed) {
        entry.rawBytes = frame.bytes;
        entries_.push_back(entry);
        return true;
    }
    if (IsDataPacket(parts.packetId)) {
        // Data packets follow each other within one transfer: they join the open data entry of
        // the same link, address and direction.
        if (!entries_.empty()) {
            MonitorEntry &last = entries_.back();
            // Only the newest entry is tested, so any other frame in between ends the run. Packets
            // 02, 02 and 08 with 128 payload bytes each return true, false, false and leave one
            // entry with packets 3 and dataBytes 384.
            if (last.kind == MonitorEntry::Kind::Data && !last.finished &&
                last.link == frame.link && last.address == parts.address &&
                last.direction == frame.direction) {
                ++last.packets;
                last.dataBytes += static_cast<int>(parts.payload.size());
                last.finished = parts.packetId == 0x08;
                return false;
            }
        }
        entry.kind = MonitorEntry::Kind::Data;
        entry.packets = 1;
        entry.dataBytes = static_cast<int>(parts.payload.size());
        entry.finished = parts.packetId == 0x08;
        entries_.push_back(entry);
        return true;
    }
    // A length of 2 leaves an empty payload, and payload[0] would then read past its end. Such a
    // frame is kept raw, but with its address.
    if (parts.packetId == 0x01 && !parts.payload.empty()) {
        entry.kind = MonitorEntry::Kind::Command;
        entry.instruction = parts.payload[0];
        // A masked code is -1 and gets an empty name, as an unknown code does.
        entry.name = entry.instruction >= 0 ? InstructionName(entry.instruction) : "";
        entry.parameters.assign(parts.payload.begin() + 1, parts.payload.end());
    } else if (parts.packetId == 0x07 && !parts.payload.empty()) {
        entry.kind = MonitorEntry::Kind::Answer;
        entry.confirmation = parts.payload[0];
        entry.parameters.assign(parts.payload.begin() + 1, parts.payload.end());
    } else {
        entry.rawBytes = frame.bytes;
    }
    entries_.push_back(entry);
    return true;
}

std::string HexBytes(const std::vector<int> &bytes) {
    std::string text;
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ' ';
        if (bytes[i] < 0) {
            text += "**";
        } else {
            // The mask limits the value to two digits, which fit into hex with the terminator. The
            // bytes 1, -1, 171 become "01 ** AB".
            std::snprintf(hex, sizeof hex, "%02X", bytes[i] & 0xFF);
            text += hex;
        }
    }
    return text;
}

} // namespace pb::trace
