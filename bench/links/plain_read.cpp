/*
 * Requests one image over the raw serial line and measures the CPU time this thread spends until
 * the expected number of bytes has arrived. The bytes are only counted, never checked. Setup and
 * flushing happen before the clock starts, and stale input is discarded so that it cannot count
 * towards the total.
 */
#include "plain_read.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace bench {
namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

speed_t Speed(int baud) {
    switch (baud) {
    case 9600: return B9600;
    case 57600: return B57600;
    // Rates other than the two above run at 115200.
    default: return B115200;
    }
}

} // namespace

double PlainReadImageCpu(const std::string &path, int baud, size_t expectedBytes) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios line{};
    ::tcgetattr(fd, &line);
    cfmakeraw(&line);
    // Two stop bits, with the start bit and eight data bits, make 11 bits a byte.
    line.c_cflag |= CSTOPB | CLOCAL | CREAD;
    cfsetspeed(&line, Speed(baud));
    ::tcsetattr(fd, TCSANOW, &line);
    ::tcflush(fd, TCIOFLUSH);
    // Upload image (0A) to address FFFFFFFF.
    const unsigned char command[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0x01, 0x00, 0x03, 0x0A, 0x00, 0x0E};
    const double start = ThreadCpuSeconds();
    if (::write(fd, command, sizeof command) != ssize_t(sizeof command)) {
        ::close(fd);
        return -1;
    }
    size_t got = 0;
    unsigned char buffer[4096];
    while (got < expectedBytes) {
        pollfd p{fd, POLLIN, 0};
        // Two seconds of silence end the loop, and the short count then gives -1.
        if (::poll(&p, 1, 2000) <= 0)
            break;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    const double cpu = ThreadCpuSeconds() - start;
    ::close(fd);
    return got >= expectedBytes ? cpu : -1;
}

} // namespace bench
