/*
 * Converts trace lines to TracedFrame and back, and takes the bytes of a frame apart. ParseLine
 * reads the time, direction and link, then either a kind word with its counts or directly the
 * bytes; it refuses the whole line as soon as one token does not fit. FormatLine writes the fields
 * in the same order, so the two must be changed together, and both take the kind words from one
 * table. Split works on the bytes of a parsed frame and checks its structure, leaving the checksum
 * verdict to the caller. A masked byte is carried as -1 throughout, and the functions share no
 * mutable state.
 */
#include "trace/frame_trace.h"

#include <cstdio>
#include <sstream>

namespace pb::trace {

namespace {

// The largest count a trace line carries (a transfer's length, a time limit).
constexpr long long kMaxCount = 1 << 30;
// The largest attempt number or control flag (a trace file keeps 16 bits of it).
constexpr int kMaxAttempt = 0xFFFF;
constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;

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

struct KindWord {
    LineKind kind;
    const char *word;
};
// LineKind::Frame has no word here: a frame line is recognised by a byte token standing where the
// word would be.
constexpr KindWord kKindWords[] = {
    {LineKind::Bulk, "bulk"},   {LineKind::Scsi, "scsi"},       {LineKind::Control, "control"},
    {LineKind::Noise, "noise"}, {LineKind::Timeout, "timeout"}, {LineKind::Invalid, "invalid"},
};

// "HH:MM:SS.mmm" (the trace of earlier versions) or "HH:MM:SS.uuuuuu".
std::optional<std::int64_t> ParseTime(const std::string &text) {
    // The length is tested first, so the fixed positions below are within the text. Only 12
    // characters (three decimals) and 15 characters (six decimals) pass.
    if ((text.size() != 12 && text.size() != 15) || text[2] != ':' || text[5] != ':' ||
        text[8] != '.')
        return std::nullopt;
    // Reads digits at a fixed position; -1 reports a character that is not a digit, which the
    // range checks below then refuse.
    auto number = [&](size_t from, size_t count) -> long long {
        long long value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const long long hours = number(0, 2), minutes = number(3, 2), seconds = number(6, 2);
    long long fraction = number(9, text.size() - 9);
    if (hours < 0 || hours >= kHoursPerDay || minutes < 0 || minutes >= kMinutesPerHour ||
        seconds < 0 || seconds >= kMinutesPerHour || fraction < 0)
        return std::nullopt;
    // Both forms end up in microseconds: "00:00:01.500" gives a fraction of 500, made 500000, and
    // a result of 1500000.
    if (text.size() == 12)
        fraction *= 1000; // milliseconds
    return ((hours * kMinutesPerHour + minutes) * kMinutesPerHour + seconds) * kMicrosPerSecond +
           fraction;
}

std::optional<int> ParseCount(const std::string &token) {
    // Ten digits are at most 9999999999, which cannot overflow the long long below; the later
    // limit of 1 << 30 makes the cast to int fit.
    if (token.empty() || token.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxCount)
        return std::nullopt;
    return static_cast<int>(value);
}

// A byte token: two hexadecimal digits, or "**" for a masked byte (-1).
std::optional<int> ParseByte(const std::string &token) {
    // The -1 is a value inside the optional, so a masked byte counts as a byte; only an empty
    // optional means that the token is not one.
    if (token == "**")
        return -1;
    if (token.size() != 2 || HexDigit(token[0]) < 0 || HexDigit(token[1]) < 0)
        return std::nullopt;
    return HexDigit(token[0]) * 16 + HexDigit(token[1]);
}

} // namespace

std::optional<TracedFrame> ParseLine(const std::string &line) {
    std::istringstream in(line);
    TracedFrame frame;
    std::string time, direction, first;
    // Four tokens are the least a line can have, as in an "invalid" line without bytes.
    if (!(in >> time >> direction >> frame.link >> first))
        return std::nullopt;
    const auto micros = ParseTime(time);
    if (!micros)
        return std::nullopt;
    frame.micros = *micros;
    if (direction == ">")
        frame.direction = Direction::Sent;
    else if (direction == "<")
        frame.direction = Direction::Received;
    else
        return std::nullopt;
    if (frame.link != "serial" && frame.link != "usb" && frame.link != "udisk")
        return std::nullopt;
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    size_t next = 0;
    // Each call of count or result uses up one token, even one that it refuses, so the calls must
    // follow the order of the words on the line.
    auto count = [&]() -> std::optional<int> {
        return next < tokens.size() ? ParseCount(tokens[next++]) : std::nullopt;
    };
    auto result = [&]() -> std::optional<bool> {
        if (next >= tokens.size())
            return std::nullopt;
        const std::string &word = tokens[next++];
        if (word == "ok" || word == "failed")
            return word == "ok";
        return std::nullopt;
    };
    // This tests whether a byte was read, not its value, so "00" and "**" also select the frame
    // form. The token is put back in front because it is the frame's first byte.
    if (ParseByte(first)) {
        tokens.insert(tokens.begin(), first);
    } else {
        bool known = false;
        for (const KindWord &entry : kKindWords)
            if (first == entry.word) {
                frame.kind = entry.kind;
                known = true;
            }
        if (!known)
            return std::nullopt;
        std::optional<int> a, b, attempt;
        std::optional<bool> ok;
        switch (frame.kind) {
        case LineKind::Bulk:
        case LineKind::Scsi:
            // The comma operators fix the order of evaluation, which the shared position needs:
            // "bulk 64 32 failed 1" gives asked 64, moved 32, failed, attempt 1. More bytes moved
            // than asked for refuses the line.
            a = count(), b = count(), ok = result(), attempt = count();
            if (!a || !b || !ok || !attempt || *b > *a || *attempt > kMaxAttempt)
                return std::nullopt;
            frame.asked = *a, frame.moved = *b, frame.ok = *ok, frame.attempt = *attempt;
            break;
        case LineKind::Control:
            a = count(), b = count(), ok = result();
            if (!a || !b || !ok || *a > kMaxAttempt)
                return std::nullopt;
            // A control line has its flag first and the announced length second, the reverse of
            // the order in which attempt and asked stand in the struct.
            frame.attempt = *a, frame.asked = *b, frame.ok = *ok;
            break;
        case LineKind::Noise:
        case LineKind::Timeout:
            a = count();
            if (!a)
                return std::nullopt;
            frame.asked = *a;
            break;
        default: break;
        }
    }
    // Whatever follows the counts must be bytes, so a surplus word or number that is not a byte
    // token refuses the line.
    for (; next < tokens.size(); ++next) {
        const auto byte = ParseByte(tokens[next]);
        if (!byte || frame.bytes.size() >= kMaxLineBytes)
            return std::nullopt;
        frame.bytes.push_back(*byte);
    }
    if (frame.kind == LineKind::Frame && frame.bytes.empty())
        return std::nullopt;
    // A control step carries only its flag, length and result.
    if (frame.kind == LineKind::Control && !frame.bytes.empty())
        return std::nullopt;
    return frame;
}

std::string TimeText(std::int64_t micros) {
    // The second remainder brings negative times into the day as well: -1 becomes 86399999999,
    // shown as 23:59:59.999999. A time of exactly one day becomes 00:00:00.000000.
    micros = ((micros % kMicrosPerDay) + kMicrosPerDay) % kMicrosPerDay;
    const long long seconds = micros / kMicrosPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%06lld", seconds / 3600,
                  seconds / 60 % 60, seconds % 60,
                  static_cast<long long>(micros % kMicrosPerSecond));
    return text;
}

std::string FormatLine(const TracedFrame &frame) {
    std::string line = TimeText(frame.micros);
    line += frame.direction == Direction::Sent ? " > " : " < ";
    line += frame.link;
    // A frame matches no entry, so its bytes come straight after the link. The sequence field is
    // not written, and a parsed line gets it back as 0.
    for (const KindWord &entry : kKindWords)
        if (entry.kind == frame.kind)
            line += std::string(" ") + entry.word;
    const std::string result = frame.ok ? " ok" : " failed";
    switch (frame.kind) {
    case LineKind::Bulk:
    case LineKind::Scsi:
        line += " " + std::to_string(frame.asked) + " " + std::to_string(frame.moved) + result +
                " " + std::to_string(frame.attempt);
        break;
    case LineKind::Control:
        line += " " + std::to_string(frame.attempt) + " " + std::to_string(frame.asked) + result;
        break;
    case LineKind::Noise:
    case LineKind::Timeout: line += " " + std::to_string(frame.asked); break;
    default: break;
    }
    if (!frame.bytes.empty())
        line += " " + HexBytes(frame.bytes);
    return line;
}

// Returns the default parts, with wellFormed false, unless header, length field and size agree. A
// wrong or masked checksum does not make a frame malformed.
FrameParts Split(const TracedFrame &frame) {
    FrameParts parts;
    const std::vector<int> &b = frame.bytes;
    // Eleven bytes are nine of header, address, identifier and length plus two of checksum, with
    // an empty payload.
    if (frame.kind != LineKind::Frame || b.size() < 11 || b[0] != 0xEF || b[1] != 0x01)
        return parts;
    // Address, identifier and length must be known to build the numbers below; a masked byte would
    // enter them as -1.
    for (int i = 2; i <= 8; ++i)
        if (b[i] < 0)
            return parts;
    // The length field counts payload and checksum: with 00 03 the frame must have 9 + 3 = 12
    // bytes, one of them payload.
    const int length = b[7] * 256 + b[8];
    if (length < 2 || static_cast<int>(b.size()) != 9 + length)
        return parts;
    parts.address = static_cast<std::uint32_t>(b[2]) << 24 |
                    static_cast<std::uint32_t>(b[3]) << 16 | static_cast<std::uint32_t>(b[4]) << 8 |
                    static_cast<std::uint32_t>(b[5]);
    parts.packetId = b[6];
    parts.length = length;
    parts.payload.assign(b.begin() + 9, b.end() - 2);
    const int high = b[b.size() - 2], low = b[b.size() - 1];
    parts.checksum = high < 0 || low < 0 ? -1 : high * 256 + low;
    // For identifier 01, length 00 03 and payload 01 the sum is 1 + 0 + 3 + 1 = 5, so the checksum
    // bytes should be 00 05. One masked payload byte turns the sum to -1, and it stays there for
    // the rest of the loop.
    int sum = b[6] + b[7] + b[8];
    for (int byte : parts.payload)
        sum = byte < 0 || sum < 0 ? -1 : sum + byte;
    // The checksum has two bytes, so only the low 16 bits of the sum are compared.
    parts.expectedChecksum = sum < 0 ? -1 : sum & 0xFFFF;
    parts.wellFormed = true;
    return parts;
}

std::string InstructionName(int code) {
    // A masked instruction, -1, matches no entry and gives the empty string like an unknown code.
    for (const Named &entry : kInstructions)
        if (entry.code == code)
            return entry.name;
    return {};
}

std::vector<int> NamedInstructions() {
    // The codes come out in table order, so a new table entry has to be put in its numeric place.
    std::vector<int> codes;
    for (const Named &entry : kInstructions)
        codes.push_back(entry.code);
    return codes;
}

std::string HexBytes(const std::vector<int> &bytes) {
    std::string text;
    // Two digits and the terminating null fit, because the mask below limits the value to 0xFF.
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ' ';
        if (bytes[i] < 0) {
            text += "**";
        } else {
            std::snprintf(hex, sizeof hex, "%02X", bytes[i] & 0xFF);
            text += hex;
        }
    }
    return text;
}

} // namespace pb::trace
