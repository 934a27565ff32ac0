#include "core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace vantor {
namespace {

// The most frame bytes one line carries: the largest frame the library sends or accepts.
constexpr int kMaxTracedBytes = 350;
constexpr long kMicrosecondsPerSecond = 1000000;

const char *KindName(LinkKind kind) {
    switch (kind) {
    case LinkKind::Serial: return "serial";
    case LinkKind::UDisk: return "udisk";
    default: return "usb";
    }
}

// Frames of the password commands carry the password in payload bytes 1-4 (frame bytes 10-13);
// their checksum would give away the sum of those bytes, so it is masked too.
bool IsSecretByte(const uint8_t *frame, int length, int index) {
    if (length < 14 || frame[0] != 0xEF || frame[1] != 0x01 || frame[6] != 0x01 ||
        (frame[9] != 0x12 && frame[9] != 0x13))
        return false;
    return (index >= 10 && index <= 13) || index >= length - 2;
}

// 0600: the trace may hold template data; it is the user's own file. It is appended to a
// regular file only, never through a symbolic link; O_NONBLOCK keeps the open of a FIFO without
// a reader from waiting, and what is not a regular file is left alone. -1 when not opened.
int OpenTrace(const char *path) {
    const int fd =
        ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// VANTOR_TRACE_LIMIT: the size in bytes at which the trace is rotated; 0 when unset or not a
// positive number.
long long TraceLimit() {
    const char *text = std::getenv("VANTOR_TRACE_LIMIT");
    if (text == nullptr || *text == '\0')
        return 0;
    char *end = nullptr;
    const long long limit = std::strtoll(text, &end, 10);
    return end != nullptr && *end == '\0' && limit > 0 ? limit : 0;
}

// Before a line of `adding` bytes goes into a trace that would grow past the limit, the file
// becomes "<path>.1" (replacing the one before) and the line starts a new file. Writers of
// several threads or processes take the file's lock for the test and the rename, and one that
// finds the name already given to a new file writes there. false when fd was closed and no new
// file could be opened; fd is the descriptor to write to otherwise.
bool KeepWithinLimit(const char *path, int &fd, long long limit, int adding) {
    ::flock(fd, LOCK_EX);
    struct stat info {};
    struct stat named {};
    if (::fstat(fd, &info) != 0 || info.st_size + adding <= limit)
        return true; // the lock goes with the descriptor's close
    const bool stillNamed =
        ::lstat(path, &named) == 0 && named.st_ino == info.st_ino && named.st_dev == info.st_dev;
    if (stillNamed && info.st_size == 0)
        return true; // one line longer than the limit: it is written all the same
    if (stillNamed)
        ::rename(path, (std::string(path) + ".1").c_str());
    ::close(fd);
    fd = OpenTrace(path);
    return fd >= 0;
}

// One trace line, built in a buffer and appended with one write, so that lines of several
// threads or processes never mix.
class TraceLine {
  public:
    TraceLine(TraceDirection direction, const Link &link) {
        timeval now{};
        gettimeofday(&now, nullptr);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        add("%02d:%02d:%02d.%06ld %s %s", local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<long>(now.tv_usec % kMicrosecondsPerSecond),
            direction == TraceDirection::Sent ? ">" : "<", KindName(link.kind));
    }

    void add(const char *plain) { add("%s", plain); }

    template <typename... Args> void add(const char *format, Args... args) {
        if (length_ >= kRoom)
            return;
        const int n = std::snprintf(text_ + length_, kRoom - length_, format, args...);
        if (n > 0)
            length_ = length_ + n < kRoom ? length_ + n : kRoom;
    }

    // Bytes in hexadecimal; the password bytes of a frame as "**" when masked is set.
    void bytes(const uint8_t *data, int count, int limit, bool masked) {
        for (int i = 0; data != nullptr && i < count && i < limit; ++i) {
            if (masked && IsSecretByte(data, count, i))
                add(" **");
            else
                add(" %02X", data[i]);
        }
    }

    void write() const {
        const char *path = std::getenv("VANTOR_TRACE");
        if (path == nullptr || *path == '\0')
            return;
        int fd = OpenTrace(path);
        if (fd < 0)
            return;
        const long long limit = TraceLimit();
        if (limit > 0 && !KeepWithinLimit(path, fd, limit, length_ + 1))
            return;
        char line[kRoom + 1];
        for (int i = 0; i < length_; ++i)
            line[i] = text_[i];
        line[length_] = '\n';
        const ssize_t ignored = ::write(fd, line, static_cast<size_t>(length_) + 1);
        (void)ignored;
        ::close(fd);
    }

  private:
    static constexpr int kRoom = 96 + 3 * kMaxTracedBytes;
    char text_[kRoom] = {};
    int length_ = 0;
};

bool Tracing() {
    const char *path = std::getenv("VANTOR_TRACE");
    return path != nullptr && *path != '\0';
}

} // namespace

void TraceFrame(TraceDirection direction, const Link &link, const uint8_t *frame, int length) {
    if (!Tracing())
        return;
    TraceLine line(direction, link);
    line.bytes(frame, length, kMaxTracedBytes, true);
    line.write();
}

void TraceTransfer(TraceDirection direction, const Link &link, int asked, int moved, bool ok,
                   int attempt, const uint8_t *data) {
    if (!Tracing())
        return;
    TraceLine line(direction, link);
    line.add(" %s %d %d %s %d", link.kind == LinkKind::UDisk ? "scsi" : "bulk", asked, moved,
             ok ? "ok" : "failed", attempt);
    // A frame carried by the transfer keeps its password masked here too.
    line.bytes(data, moved, kTraceHeadBytes, true);
    line.write();
}

void TraceControlStep(const Link &link, int flag, uint32_t length, bool ok) {
    if (!Tracing())
        return;
    TraceLine line(TraceDirection::Sent, link);
    line.add(" control %d %u %s", flag, static_cast<unsigned>(length), ok ? "ok" : "failed");
    line.write();
}

void TraceNoise(const Link &link, const uint8_t *bytes, int count) {
    if (!Tracing() || count <= 0)
        return;
    TraceLine line(TraceDirection::Received, link);
    line.add(" noise %d", count);
    line.bytes(bytes, count, kTraceHeadBytes, false);
    line.write();
}

void TraceTimeout(const Link &link, int timeoutMs, const uint8_t *partial, int length) {
    if (!Tracing())
        return;
    TraceLine line(TraceDirection::Received, link);
    line.add(" timeout %d", timeoutMs);
    line.bytes(partial, length, kMaxTracedBytes, false);
    line.write();
}

void TraceInvalid(const Link &link, const uint8_t *bytes, int length) {
    if (!Tracing())
        return;
    TraceLine line(TraceDirection::Received, link);
    line.add(" invalid");
    line.bytes(bytes, length, kTraceHeadBytes, false);
    line.write();
}

} // namespace vantor
