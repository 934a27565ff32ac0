#include "state_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmodule {

namespace {

constexpr char kMagic[8] = {'V', 'M', 'O', 'D', 'S', 'T', 'A', 'T'};
// Version 1 holds 512-byte templates; version 2 gives each template its length, and is written
// only when a template of another length is in the library.
constexpr uint32_t kVersion = 1, kVersionLengths = 2;
// The longest template a module makes (--template-length 1024). The writer never writes a longer
// one and the reader refuses one, so that the read bound below holds every file the writer makes.
constexpr uint32_t kLongestStoredTemplate = kLongTemplate;
// One page in a version 2 file: its id, its length and its template.
constexpr size_t kLongestPageRecord = 4 + 4 + kLongestStoredTemplate;

// CRC-32 (the reflected 0xEDB88320 polynomial), a byte a step: a snapshot of a full library is
// tens of megabytes, a journal record is checked at every change.
uint32_t Crc32(const std::string &bytes, size_t length) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Numbers are stored high byte first whatever the host's byte order: 0x01020304 becomes 01 02 03
// 04. Reader::U32 and the CRC loop in DecodeState rely on this order.
void PutU32(std::string &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

class Reader {
  public:
    explicit Reader(const std::string &bytes, size_t end) : bytes_(bytes), end_(end) {}
    bool U32(uint32_t &v) {
        if (end_ - pos_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool Bytes(uint8_t *out, size_t n) {
        if (end_ - pos_ < n)
            return false;
        std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == end_; }
    size_t Position() const { return pos_; }
    void Skip(size_t n) { pos_ += std::min(n, end_ - pos_); }

  private:
    const std::string &bytes_;
    size_t end_;
    size_t pos_ = 0;
};

// Reads errno, so call it before any close or unlink that could overwrite the value.
std::string Errno(const std::string &what, const std::string &path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The folder is needed for syncing the directory entry: "a/b" gives "a", "/b" gives "/" and a bare
// "b" gives ".".
std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name no other process can foresee: the pid and 64 random bits.
std::string TemporaryName(const std::string &path) {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        bits ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(bits));
    return path + "." + std::to_string(getpid()) + "-" + suffix + ".tmp";
}

// Creates the temporary file of a save, 0600, exclusively: O_CREAT | O_EXCL fails on any name
// that is already there, a planted symbolic link included, and never follows one (O_NOFOLLOW
// makes that explicit).
int CreateTemporaryBeside(const std::string &path, std::string &temp) {
    // Only a name collision is worth another name; any other error returns at once with errno
    // intact for the caller's message. After a failure temp still holds the last name tried.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = TemporaryName(path);
        const int fd =
            open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool ValidRegisters(const Registers &r) {
    return ValidBaudMultiple(r.baud_multiple) && ValidSecurityLevel(r.security_level) &&
           ValidPacketCode(r.packet_code);
}

bool ReadSettings(Reader &in, PersistentState &s) {
    uint8_t regs[4];
    if (!in.U32(s.address) || !in.Bytes(s.password.data(), s.password.size()) ||
        !in.Bytes(regs, sizeof regs))
        return false;
    s.registers = {regs[0], regs[1], regs[2]};
    for (NotepadPage &page : s.notepad)
        if (!in.Bytes(page.data(), page.size()))
            return false;
    return true;
}

void PutSettings(std::string &out, const PersistentState &s) {
    PutU32(out, s.address);
    out.append(reinterpret_cast<const char *>(s.password.data()), s.password.size());
    out.push_back(static_cast<char>(s.registers.baud_multiple));
    out.push_back(static_cast<char>(s.registers.security_level));
    out.push_back(static_cast<char>(s.registers.packet_code));
    out.push_back(0);
    for (const NotepadPage &page : s.notepad)
        out.append(reinterpret_cast<const char *>(page.data()), page.size());
}

} // namespace

bool WriteAllAt(int fd, const std::string &bytes, size_t at, size_t &done) {
    done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string EncodeState(const PersistentState &state) {
    bool allShort = true;
    for (const auto &[id, stored] : state.pages)
        allShort = allShort && stored.bytes.size() == kShortTemplate;
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, allShort ? kVersion : kVersionLengths);
    PutSettings(out, state);
    PutU32(out, static_cast<uint32_t>(state.pages.size()));
    for (const auto &[id, stored] : state.pages) {
        PutU32(out, id);
        if (!allShort)
            PutU32(out, static_cast<uint32_t>(stored.bytes.size()));
        out.append(reinterpret_cast<const char *>(stored.bytes.data()), stored.bytes.size());
    }
    PutU32(out, Crc32(out, out.size()));
    return out;
}

namespace {

constexpr size_t kLongestRecordPayload = kLongestRecord - kRecordFrame;
static_assert(kLongestRecordPayload == 1 + 4 + 4 + kLongestStoredTemplate);

bool AllZero(const std::string &bytes, size_t from) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [](char c) { return c == 0; });
}

// A record written in place that never completed leaves its part (some of its blocks, in any
// order, its length maybe among those lost) within one longest record from its start, and after
// that only the zeros it was written into: the writer keeps more than a longest record of them
// after the last record. Damage before a whole record, or a file that ends sooner, is something
// else.
bool TornInPlace(const std::string &bytes, size_t at) {
    return bytes.size() - at > kLongestRecord && AllZero(bytes, at + kLongestRecord);
}

// Applies one journal record to `s`; an empty string when it is whole and valid.
std::string ApplyRecord(const std::string &payload, uint32_t capacity, PersistentState &s) {
    Reader in(payload, payload.size());
    uint8_t kind = 0;
    in.Bytes(&kind, 1);
    switch (static_cast<StateChange::Kind>(kind)) {
    case StateChange::Kind::Page: {
        uint32_t page = 0, length = 0;
        if (!in.U32(page) || !in.U32(length) || length == 0 || length > kLongestStoredTemplate ||
            page >= capacity)
            return "a journal record of a bad page";
        StoredTemplate t(std::vector<uint8_t>(length, 0));
        if (!in.Bytes(t.bytes.data(), length) || !in.AtEnd())
            return "a journal record of a bad page";
        s.pages[page] = std::move(t);
        return {};
    }
    case StateChange::Kind::Erase: {
        uint32_t first = 0, count = 0;
        if (!in.U32(first) || !in.U32(count) || !in.AtEnd() || uint64_t{first} + count > capacity)
            return "a journal record of a bad deletion";
        s.pages.erase(s.pages.lower_bound(first), s.pages.lower_bound(first + count));
        return {};
    }
    case StateChange::Kind::Clear:
        if (!in.AtEnd())
            return "a bad journal record";
        s.pages.clear();
        return {};
    case StateChange::Kind::Settings: {
        PersistentState settings;
        if (!ReadSettings(in, settings) || !in.AtEnd() || !ValidRegisters(settings.registers))
            return "a journal record of bad settings";
        s.address = settings.address;
        s.password = settings.password;
        s.registers = settings.registers;
        s.notepad = settings.notepad;
        return {};
    }
    }
    return "a journal record of an unknown kind";
}

} // namespace

std::string EncodeChange(const StateChange &change) {
    std::string payload(1, static_cast<char>(change.kind));
    switch (change.kind) {
    case StateChange::Kind::Page:
        PutU32(payload, change.first);
        PutU32(payload, static_cast<uint32_t>(change.bytes->bytes.size()));
        payload.append(reinterpret_cast<const char *>(change.bytes->bytes.data()),
                       change.bytes->bytes.size());
        break;
    case StateChange::Kind::Erase:
        PutU32(payload, change.first);
        PutU32(payload, change.count);
        break;
    case StateChange::Kind::Clear: break;
    case StateChange::Kind::Settings: PutSettings(payload, change.settings); break;
    }
    std::string record;
    PutU32(record, static_cast<uint32_t>(payload.size()));
    record += payload;
    PutU32(record, Crc32(payload, payload.size()));
    return record;
}

std::string DecodeState(const std::string &bytes, uint32_t capacity, PersistentState &state,
                        StateFileShape *shape) {
    if (bytes.size() < sizeof kMagic + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return "not a vmodule state file";
    Reader in(bytes, bytes.size());
    uint8_t skip[sizeof kMagic];
    uint32_t version = 0;
    in.Bytes(skip, sizeof skip);
    if (!in.U32(version) || (version != kVersion && version != kVersionLengths))
        return "unsupported version " + std::to_string(version);
    PersistentState s;
    if (!ReadSettings(in, s))
        return "file is too short";
    uint32_t count = 0;
    if (!in.U32(count))
        return "file is too short";
    if (count > capacity)
        return "holds " + std::to_string(count) + " templates, more than the capacity " +
               std::to_string(capacity);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, length = kShortTemplate;
        if (!in.U32(id) || (version == kVersionLengths && !in.U32(length)))
            return "file is too short";
        if (length == 0 || length > kLongestStoredTemplate)
            return "holds a template of " + std::to_string(length) + " bytes";
        StoredTemplate t(std::vector<uint8_t>(length, 0));
        if (!in.Bytes(t.bytes.data(), length))
            return "file is too short";
        if (id >= capacity)
            return "holds page " + std::to_string(id) + ", beyond the capacity " +
                   std::to_string(capacity);
        if (!s.pages.emplace(id, t).second)
            return "holds page " + std::to_string(id) + " twice";
    }
    // The snapshot's checksum, then the journal of the changes since.
    const size_t snapshot_body = in.Position();
    uint32_t stored_crc = 0;
    if (!in.U32(stored_crc))
        return "file is too short";
    if (stored_crc != Crc32(bytes, snapshot_body))
        return "checksum mismatch (the file is damaged)";
    if (!ValidRegisters(s.registers))
        return "invalid register values";
    StateFileShape found;
    found.snapshot_bytes = in.Position();
    found.file_bytes = bytes.size();
    while (!in.AtEnd()) {
        const size_t at = in.Position();
        // The zeros the next records are written into (a record's length is never zero, so
        // this stops within a record's first bytes).
        if (AllZero(bytes, at))
            break;
        uint32_t length = 0;
        const size_t left = bytes.size() - at;
        const bool whole_length = in.U32(length);
        if (whole_length && length > kLongestRecordPayload) {
            if (!TornInPlace(bytes, at))
                return "a damaged journal record";
            found.torn = true;
            break;
        }
        if (!whole_length || left < kRecordFrame + length) {
            // A record cut short by the end of the file: its write never completed, so it was
            // never acknowledged. Nothing follows it.
            found.torn = true;
            break;
        }
        std::string payload(bytes, in.Position(), length);
        in.Skip(length);
        uint32_t crc = 0;
        in.U32(crc);
        if (length == 0 || crc != Crc32(payload, payload.size())) {
            if (!TornInPlace(bytes, at))
                return "a damaged journal record";
            found.torn = true;
            break;
        }
        if (std::string error = ApplyRecord(payload, capacity, s); !error.empty())
            return error;
        found.journal_bytes += kRecordFrame + length;
    }
    state = std::move(s);
    if (shape)
        *shape = found;
    return {};
}

size_t JournalBudget(size_t snapshot_bytes, size_t least) {
    return std::max(snapshot_bytes, least);
}

size_t MaxSnapshotBytes(uint32_t capacity) {
    const size_t fixed = sizeof kMagic + 4 /* version */ + 4 /* address */ +
                         PersistentState{}.password.size() + 4 /* registers */ +
                         size_t{kNotepadPages} * kNotepadPageSize + 4 /* count */ + 4 /* CRC */;
    // Every page at the longest template, whatever this module's template length: a library
    // keeps each template at the length it was stored with, maybe by a module of another length.
    return fixed + size_t{capacity} * kLongestPageRecord;
}

size_t MaxStateBytes(uint32_t capacity) {
    const size_t snapshot = MaxSnapshotBytes(capacity);
    return snapshot + JournalBudget(snapshot) + kJournalChunk;
}

std::string LoadState(const std::string &path, uint32_t capacity, PersistentState &state,
                      StateFileShape *shape) {
    // O_NONBLOCK: a FIFO without a writer must not hold the start-up; regular files ignore it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Errno("cannot open", path);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return path + ": not a regular file";
    }
    // Read no more than a full library of this capacity holds (and one byte to tell a longer
    // file), so that a huge file cannot fill the memory.
    const size_t limit = MaxStateBytes(capacity) + 1;
    std::string bytes;
    char chunk[65536];
    while (bytes.size() < limit) {
        ssize_t n = read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::string error = Errno("cannot read", path);
            close(fd);
            return error;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    if (bytes.size() >= limit)
        return path + ": larger than a state file of capacity " + std::to_string(capacity);
    std::string error = DecodeState(bytes, capacity, state, shape);
    if (!error.empty())
        return path + ": " + error;
    if (shape) {
        shape->device = info.st_dev;
        shape->inode = info.st_ino;
    }
    return {};
}

std::string SaveState(const std::string &path, const PersistentState &state, SavedFile *saved) {
    std::string temp;
    const int fd = CreateTemporaryBeside(path, temp);
    if (fd < 0)
        return Errno("cannot create a temporary file beside", path);
    const std::string bytes = EncodeState(state);
    size_t written = 0;
    if (!WriteAllAt(fd, bytes, 0, written) || fsync(fd) != 0) {
        std::string error = Errno("cannot write", temp);
        close(fd);
        unlink(temp.c_str());
        return error;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        std::string error = Errno("cannot replace", path);
        close(fd);
        unlink(temp.c_str());
        return error;
    }
    // Only the folder's sync makes the rename survive a power cut.
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && fsync(dir) == 0;
    std::string error = synced ? "" : Errno("cannot sync the folder of", path);
    if (dir >= 0)
        close(dir);
    if (saved && error.empty()) {
        saved->fd = fd; // now the descriptor of the file at path, its end after the snapshot
        saved->bytes = bytes.size();
    } else {
        close(fd);
    }
    return error;
}

} // namespace vmodule
