#include "core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace vantor {
namespace {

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
    if (length < 14 || frame[6] != 0x01 || (frame[9] != 0x12 && frame[9] != 0x13))
        return false;
    return (index >= 10 && index <= 13) || index >= length - 2;
}

} // namespace

void TraceFrame(TraceDirection direction, const Link &link, const uint8_t *frame, int length) {
    const char *path = std::getenv("VANTOR_TRACE");
    if (path == nullptr || *path == '\0')
        return;
    // 0600: the trace may hold template data; it is the user's own file. It is appended to a
    // regular file only, never through a symbolic link; O_NONBLOCK keeps the open of a FIFO
    // without a reader from waiting, and what is not a regular file is left alone.
    int fd =
        ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    char line[64 + 3 * 350];
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    int n = std::snprintf(line, sizeof line, "%02d:%02d:%02d.%03ld %s %s", local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<long>(now.tv_usec / 1000),
                          direction == TraceDirection::Sent ? ">" : "<", KindName(link.kind));
    for (int i = 0; i < length && i < 350 && n < static_cast<int>(sizeof line) - 4; ++i) {
        if (IsSecretByte(frame, length, i))
            n += std::snprintf(line + n, sizeof line - n, " **");
        else
            n += std::snprintf(line + n, sizeof line - n, " %02X", frame[i]);
    }
    line[n++] = '\n';
    ssize_t ignored = ::write(fd, line, static_cast<size_t>(n));
    (void)ignored;
    ::close(fd);
}

} // namespace vantor
