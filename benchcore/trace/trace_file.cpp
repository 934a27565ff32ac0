/*
 * Converts traced lines to and from pcapng bytes and loads saved traces from disk. ReadTraceFile
 * checks and reads the file, then ReadTraceBytes looks at the first four bytes and hands the
 * content to PcapngReader or ReadTraceLines. PcapngReader walks the blocks in order: a section
 * sets the byte order, an interface block adds a link type and a time resolution, and a packet
 * block needs both before its record becomes a line. WriteTraceBytes goes the other way, with
 * Record() as the counterpart of decode(), so these two must change together. Packets hold
 * absolute time and lines a time of day; LocalDayStart relates the two.
 */
#include "trace/trace_file.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pb::trace {

namespace {

// The bytes 0A 0D 0D 0A read the same in either byte order, so a section is recognised before its
// order is known.
constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 1;
constexpr std::uint32_t kEnhancedPacket = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kMajorVersion = 1;
constexpr std::uint16_t kOptionEnd = 0;
constexpr std::uint16_t kOptionName = 2;
constexpr std::uint16_t kOptionApplication = 4;
constexpr std::uint16_t kOptionTimeResolution = 9;
constexpr int kMicrosecondResolution = 6;
constexpr int kMaxDecimalResolution = 9;
// An empty block: the type and two copies of the length, four bytes each.
constexpr std::uint32_t kMinBlock = 12;
constexpr std::uint32_t kMaxBlock = 1 << 20;
constexpr int kSectionBody = 16;  // magic, versions, section length
constexpr int kInterfaceBody = 8; // link type, reserved, snap length
constexpr int kPacketBody = 20;   // interface, time (2), captured, original length
constexpr int kRecordVersion = 1;
constexpr size_t kRecordHeader = 16;
// 2^30 fits in an int, so decode() can cast the counts once they have passed this limit.
constexpr std::uint32_t kMaxRecordCount = 1 << 30;
constexpr int kLinkCount = 3;
// A name's position here is the link number stored in a record, so reordering the names would
// change what saved traces mean.
const char *const kLinks[kLinkCount] = {"serial", "usb", "udisk"};
constexpr int kFlagReceived = 0x01;
constexpr int kLinkShift = 1;
constexpr int kLinkMask = 0x03;
constexpr int kFlagOk = 0x08;
// Comes to 0x0F; decode() refuses a record that has a bit outside it.
constexpr int kKnownFlags = kFlagReceived | (kLinkMask << kLinkShift) | kFlagOk;

// Little-endian writing, as the writer lays its files out.
void Put16(std::string &out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void Put32(std::string &out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutBigEndian(std::string &out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift & 0xFF);
}
void Pad(std::string &out) {
    // Aligns the whole string, not the last item, so option lists rely on starting at a multiple
    // of four in their block body.
    while (out.size() % 4 != 0)
        out += '\0';
}
void PutOption(std::string &out, std::uint16_t code, const std::string &value) {
    Put16(out, code);
    // The length counts the value without its padding; a reader rounds it up itself.
    Put16(out, static_cast<std::uint32_t>(value.size()));
    out += value;
    Pad(out);
}
// A block: type, total length, body (padded), total length again.
void PutBlock(std::string &out, std::uint32_t type, std::string body) {
    // Padding comes first so that the total includes it: a 41-byte body grows to 44 and the total
    // is 56.
    Pad(body);
    const auto total = static_cast<std::uint32_t>(body.size() + kMinBlock);
    Put32(out, type);
    Put32(out, total);
    out += body;
    Put32(out, total);
}

int LinkIndex(const std::string &link) {
    for (int i = 0; i < kLinkCount; ++i)
        if (link == kLinks[i])
            return i;
    return -1;
}

std::string Record(const TracedFrame &line) {
    std::string record;
    record += static_cast<char>(kRecordVersion);
    record += static_cast<char>(static_cast<int>(line.kind));
    const int link = LinkIndex(line.link);
    // A received "usb" line with ok set gives 0x01 | 1 << 1 | 0x08 = 0x0B.
    record += static_cast<char>((line.direction == Direction::Received ? kFlagReceived : 0) |
                                (link < 0 ? 0 : link) << kLinkShift | (line.ok ? kFlagOk : 0));
    record += '\0';
    PutBigEndian(record, static_cast<std::uint32_t>(line.asked), 4);
    PutBigEndian(record, static_cast<std::uint32_t>(line.moved), 4);
    PutBigEndian(record, static_cast<std::uint32_t>(line.attempt), 2);
    // A negative entry marks a hidden byte. Its position is listed ahead of the data and a 0 is
    // written in its place: {1, -1, 5} gives a count of 1, the position 1 and the data 01 00 05, a
    // record of 16 + 2 + 3 = 21 bytes.
    std::vector<std::uint32_t> masked;
    for (size_t i = 0; i < line.bytes.size(); ++i)
        if (line.bytes[i] < 0)
            masked.push_back(static_cast<std::uint32_t>(i));
    PutBigEndian(record, static_cast<std::uint32_t>(masked.size()), 2);
    for (std::uint32_t position : masked)
        PutBigEndian(record, position, 2);
    for (int byte : line.bytes)
        record += static_cast<char>(byte < 0 ? 0 : byte);
    return record;
}

// Reads the blocks of a pcapng file, in either byte order.
class PcapngReader {
  public:
    explicit PcapngReader(const std::string &bytes) : bytes_(bytes) {}

    TraceFileContents read() {
        TraceFileContents contents;
        size_t at = 0;
        bool inSection = false;
        while (at < bytes_.size()) {
            // With twelve bytes left, the type and the first length can be read without leaving
            // the string.
            if (bytes_.size() - at < kMinBlock)
                return damaged(contents, at);
            std::uint32_t type = U32(at);
            if (type == kSectionHeader) {
                // The order must be settled before the length is read, because U16 and U32 depend
                // on swapped_.
                if (!sectionOrder(at))
                    return damaged(contents, at);
                type = U32(at);
                inSection = true;
                // Interface numbers start again from 0 in a new section.
                links_.clear();
                resolutions_.clear();
            } else if (!inSection) {
                return damaged(contents, at);
            }
            const std::uint32_t total = U32(at + 4);
            // The order of these tests matters: the closing copy of the length is read once total
            // is known to lie between 12 and the bytes left.
            if (total < kMinBlock || total % 4 != 0 || total > kMaxBlock ||
                total > bytes_.size() - at || U32(at + total - 4) != total)
                return damaged(contents, at);
            const size_t body = at + 8, bodyLength = total - kMinBlock;
            bool fine = true;
            // Blocks of other types leave this true and are skipped by their length.
            if (type == kSectionHeader)
                fine = bodyLength >= kSectionBody && U16(body + 4) == kMajorVersion;
            else if (type == kInterfaceDescription)
                fine = interface(body, bodyLength);
            else if (type == kEnhancedPacket)
                fine = packet(body, bodyLength, contents);
            // packet() sets its own error for another link type or too many lines; it must be
            // returned before it could be taken for damage.
            if (contents.error != TraceFileError::None)
                return contents;
            if (!fine)
                return damaged(contents, at);
            at += total;
        }
        return contents;
    }

  private:
    static TraceFileContents &damaged(TraceFileContents &contents, size_t at) {
        contents.error = TraceFileError::Damaged;
        contents.errorOffset = static_cast<std::int64_t>(at);
        // Damage anywhere discards the lines read before it; the offset is the start of the block
        // that failed.
        contents.lines.clear();
        return contents;
    }
    std::uint32_t Byte(size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
    std::uint32_t U16(size_t at) const {
        return swapped_ ? Byte(at) << 8 | Byte(at + 1) : Byte(at) | Byte(at + 1) << 8;
    }
    std::uint32_t U32(size_t at) const {
        return swapped_ ? U16(at) << 16 | U16(at + 2) : U16(at) | U16(at + 2) << 16;
    }
    // Record fields are big-endian whatever the section's order, so this ignores swapped_.
    std::uint32_t BigEndian(size_t at, int count) const {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | Byte(at + static_cast<size_t>(i));
        return value;
    }

    // The byte order of a section from its magic; false when it is neither.
    bool sectionOrder(size_t at) {
        if (bytes_.size() - at < kMinBlock + kSectionBody)
            return false;
        // U32 reads through swapped_, so the flag is set before each attempt and keeps the value
        // that matched.
        swapped_ = false;
        if (U32(at + 8) == kByteOrderMagic)
            return true;
        swapped_ = true;
        return U32(at + 8) == kByteOrderMagic;
    }

    // Walks the options of a block body from `at` to `end`; calls take(code, at, length).
    template <typename Take> bool options(size_t at, size_t end, Take take) const {
        while (at + 4 <= end) {
            const std::uint32_t code = U16(at), length = U16(at + 2);
            // Values are padded to four bytes: a length of 5 occupies 8, a length of 8 stays 8.
            const size_t padded = (length + 3u) & ~3u;
            // The loop condition keeps end - at - 4 from wrapping below zero.
            if (padded > end - at - 4)
                return false;
            if (code == kOptionEnd)
                return true;
            if (!take(code, at + 4, length))
                return false;
            at += 4 + padded;
        }
        // The end marker is optional: a list that fills the body exactly is accepted too.
        return at == end;
    }

    bool interface(size_t body, size_t length) {
        if (length < kInterfaceBody)
            return false;
        // Applies when the block has no resolution option.
        int resolution = kMicrosecondResolution;
        const bool fine = options(body + kInterfaceBody, body + length,
                                  [&](std::uint32_t code, size_t at, std::uint32_t size) {
                                      if (code != kOptionTimeResolution)
                                          return true;
                                      // Powers of ten only (the high bit would mean powers of two).
                                      if (size != 1 || Byte(at) > kMaxDecimalResolution)
                                          return false;
                                      resolution = static_cast<int>(Byte(at));
                                      return true;
                                  });
        // Both lists grow together, so a packet's interface number is the index into either.
        links_.push_back(U16(body));
        resolutions_.push_back(resolution);
        return fine;
    }

    bool packet(size_t body, size_t length, TraceFileContents &contents) {
        if (length < kPacketBody)
            return false;
        const std::uint32_t id = U32(body);
        if (id >= links_.size())
            return false;
        if (links_[id] != kTraceLinkType) {
            contents.error = TraceFileError::OtherLinkType;
            return true;
        }
        // The high half of the time comes first, and each half is in the section's byte order.
        const std::uint64_t stamp = static_cast<std::uint64_t>(U32(body + 4)) << 32 | U32(body + 8);
        const std::uint32_t captured = U32(body + 12);
        // The body may hold padding after the record, so captured can be smaller than the rest but
        // not larger.
        if (captured > length - kPacketBody)
            return false;
        // Tested before adding, so a trace of exactly kMaxTraceLines lines is still accepted.
        if (contents.lines.size() >= kMaxTraceLines) {
            contents.error = TraceFileError::TooLarge;
            return true;
        }
        TracedFrame line;
        if (!decode(body + kPacketBody, captured, line))
            return false;
        // Brings the stamp to microseconds one power of ten at a time. With resolution 9,
        // 1500000000 is divided three times to 1500000; with resolution 3, 1500 is multiplied
        // three times to the same value.
        std::uint64_t micros = stamp;
        for (int r = resolutions_[id]; r > kMicrosecondResolution; --r)
            micros /= 10;
        for (int r = resolutions_[id]; r < kMicrosecondResolution; ++r) {
            // Tested before multiplying, since an unsigned overflow would wrap to a plausible
            // time.
            if (micros > UINT64_MAX / 10)
                return false;
            micros *= 10;
        }
        // Keeps the cast to a signed value in range, with room for the day arithmetic below.
        if (micros > static_cast<std::uint64_t>(INT64_MAX / 2))
            return false;
        const auto epoch = static_cast<std::int64_t>(micros);
        line.micros = epoch - LocalDayStart(epoch);
        // Brings the time into 0..kMicrosPerDay - 1 even if the difference is negative or longer
        // than a day, as on a local day lengthened by a clock change.
        line.micros = ((line.micros % kMicrosPerDay) + kMicrosPerDay) % kMicrosPerDay;
        contents.lines.push_back(std::move(line));
        return true;
    }

    // One record (docs/frame-trace.md); false when it is not a valid one.
    bool decode(size_t at, std::uint32_t size, TracedFrame &line) const {
        // The size is tested first: the fixed fields read below all lie in these 16 bytes.
        if (size < kRecordHeader || Byte(at) != kRecordVersion)
            return false;
        const std::uint32_t kind = Byte(at + 1), flags = Byte(at + 2);
        const std::uint32_t link = flags >> kLinkShift & kLinkMask;
        // Two bits can hold the link number 3, which has no name in kLinks, so it is refused.
        if (kind > static_cast<std::uint32_t>(LineKind::Invalid) || (flags & ~kKnownFlags) != 0 ||
            link >= kLinkCount || Byte(at + 3) != 0)
            return false;
        line.kind = static_cast<LineKind>(kind);
        line.direction = flags & kFlagReceived ? Direction::Received : Direction::Sent;
        line.link = kLinks[link];
        line.ok = (flags & kFlagOk) != 0;
        const std::uint32_t asked = BigEndian(at + 4, 4), moved = BigEndian(at + 8, 4);
        if (asked > kMaxRecordCount || moved > kMaxRecordCount)
            return false;
        line.asked = static_cast<int>(asked);
        line.moved = static_cast<int>(moved);
        line.attempt = static_cast<int>(BigEndian(at + 12, 2));
        const std::uint32_t maskedCount = BigEndian(at + 14, 2);
        // The data follows the position list: with one hidden byte it starts at 16 + 2 = 18.
        const size_t dataAt = kRecordHeader + 2 * static_cast<size_t>(maskedCount);
        if (dataAt > size)
            return false;
        line.bytes.assign(size - dataAt, 0);
        for (size_t i = 0; i < line.bytes.size(); ++i)
            line.bytes[i] = static_cast<int>(Byte(at + dataAt + i));
        // Starting at -1 admits position 0. After that the positions must rise, which rules out
        // duplicates, and the data byte at each must be the 0 that Record() writes there.
        long long previous = -1;
        for (std::uint32_t i = 0; i < maskedCount; ++i) {
            const std::uint32_t position = BigEndian(at + kRecordHeader + 2 * i, 2);
            if (position >= line.bytes.size() || position <= previous || line.bytes[position] != 0)
                return false;
            line.bytes[position] = -1;
            previous = position;
        }
        // What a trace line of the kind can hold, no more.
        if (line.bytes.size() > kMaxLineBytes)
            return false;
        // Kinds that carry no transfer result must have these fields at the values checked here,
        // so stray values are refused instead of dropped.
        const bool plain = line.moved == 0 && line.attempt == 0 && line.ok;
        switch (line.kind) {
        case LineKind::Frame: return !line.bytes.empty() && line.asked == 0 && plain;
        case LineKind::Bulk:
        case LineKind::Scsi: return line.moved <= line.asked;
        case LineKind::Control: return line.bytes.empty() && line.moved == 0;
        case LineKind::Noise:
        case LineKind::Timeout: return plain;
        case LineKind::Invalid: return line.asked == 0 && plain;
        }
        return false;
    }

    const std::string &bytes_;
    bool swapped_ = false;
    std::vector<std::uint32_t> links_;
    std::vector<int> resolutions_;
};

TraceFileContents ReadTraceLines(const std::string &bytes) {
    TraceFileContents contents;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // The last line may lack a newline; at then passes the end and the loop stops.
        if (end == std::string::npos)
            end = bytes.size();
        // Text that ParseLine does not accept is skipped, so the file fails as NotATrace only if
        // no line at all is accepted. An empty file fails the same way.
        if (auto line = ParseLine(bytes.substr(at, end - at))) {
            if (contents.lines.size() >= kMaxTraceLines) {
                contents.error = TraceFileError::TooLarge;
                contents.lines.clear();
                return contents;
            }
            contents.lines.push_back(std::move(*line));
        }
        at = end + 1;
    }
    if (contents.lines.empty())
        contents.error = TraceFileError::NotATrace;
    return contents;
}

} // namespace

TraceFileContents ReadTraceBytes(const std::string &bytes) {
    // Once these four bytes match, the content is judged as pcapng alone; damage does not fall
    // back to text.
    if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x0A &&
        static_cast<unsigned char>(bytes[1]) == 0x0D &&
        static_cast<unsigned char>(bytes[2]) == 0x0D &&
        static_cast<unsigned char>(bytes[3]) == 0x0A)
        return PcapngReader(bytes).read();
    return ReadTraceLines(bytes);
}

TraceFileContents ReadTraceFile(const std::string &path) {
    TraceFileContents contents;
    // O_NONBLOCK: opening a FIFO without a writer does not wait; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        contents.error = TraceFileError::CannotOpen;
        return contents;
    }
    struct stat info {};
    // Checks the opened descriptor and not the path, so the file examined is the one read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        contents.error = TraceFileError::NotRegular;
        return contents;
    }
    if (info.st_size > kMaxTraceFileBytes) {
        ::close(fd);
        contents.error = TraceFileError::TooLarge;
        return contents;
    }
    // Read to the end, but never past the limit: a file that grows meanwhile is too large.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal before it got data is repeated, not reported as a
        // failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            contents.error = TraceFileError::ReadFailed;
            return contents;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
        // Tested after each piece, so the string passes the limit by at most one buffer, 65536
        // bytes.
        if (static_cast<std::int64_t>(bytes.size()) > kMaxTraceFileBytes) {
            ::close(fd);
            contents.error = TraceFileError::TooLarge;
            return contents;
        }
    }
    ::close(fd);
    return ReadTraceBytes(bytes);
}

std::string WriteTraceBytes(const std::vector<TracedFrame> &lines, std::int64_t dayStart) {
    std::string out;
    std::string section;
    Put32(section, kByteOrderMagic);
    Put16(section, kMajorVersion);
    Put16(section, 0);
    Put32(section, 0xFFFFFFFF); // section length not given
    Put32(section, 0xFFFFFFFF);
    PutOption(section, kOptionApplication, "PrintBench");
    // One 32-bit zero is both the end option's code and its length of 0.
    Put32(section, kOptionEnd);
    PutBlock(out, kSectionHeader, section);
    std::string interface;
    Put16(interface, kTraceLinkType);
    Put16(interface, 0);
    Put32(interface, 0); // no snap length
    PutOption(interface, kOptionName, "printbench");
    PutOption(interface, kOptionTimeResolution, std::string(1, char(kMicrosecondResolution)));
    Put32(interface, kOptionEnd);
    PutBlock(out, kInterfaceDescription, interface);
    std::int64_t day = dayStart;
    std::int64_t previous = -1;
    for (const TracedFrame &line : lines) {
        // Times of day that run backwards mean midnight has passed: 23:59:59 followed by 00:00:01
        // moves to the next day, while equal times stay on the same one.
        if (previous >= 0 && line.micros < previous)
            day += kMicrosPerDay;
        previous = line.micros;
        const auto stamp = static_cast<std::uint64_t>(day + line.micros);
        const std::string record = Record(line);
        std::string packet;
        // Interface 0, the one description written above.
        Put32(packet, 0);
        Put32(packet, static_cast<std::uint32_t>(stamp >> 32));
        Put32(packet, static_cast<std::uint32_t>(stamp & 0xFFFFFFFF));
        // Captured and original length are equal because records are not cut; both leave out the
        // padding PutBlock adds, so the reader gets the exact record size.
        Put32(packet, static_cast<std::uint32_t>(record.size()));
        Put32(packet, static_cast<std::uint32_t>(record.size()));
        packet += record;
        PutBlock(out, kEnhancedPacket, packet);
    }
    return out;
}

// Uses the time zone of the running process, so a trace read in another zone than it was written
// in shows other times of day.
std::int64_t LocalDayStart(std::int64_t epochMicros) {
    const time_t seconds = static_cast<time_t>(epochMicros / kMicrosPerSecond);
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return epochMicros - epochMicros % kMicrosPerDay;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Lets mktime work out whether daylight saving applied at midnight; the flag from localtime_r
    // describes the later moment and would be an hour off on a day when the clocks change.
    local.tm_isdst = -1;
    const time_t midnight = mktime(&local);
    if (midnight == static_cast<time_t>(-1))
        return epochMicros - epochMicros % kMicrosPerDay;
    return static_cast<std::int64_t>(midnight) * kMicrosPerSecond;
}

} // namespace pb::trace
