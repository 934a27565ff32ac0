#include "links/termios_port.h"

#include "core/last_error.h"
#include "links/line_drain.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vantor {
namespace {

constexpr int kByteWaitMs = 100; // per-byte read limit
// Bytes a serial adapter holds beyond what the port reports (a 16550's FIFO is 16, a USB
// adapter's 64 to 256): waited for once more when the port closes with output pending.
constexpr int kAdapterBufferBytes = 64;

bool SpeedOfBaud(int baud, speed_t *speed) {
    switch (baud) {
    case 9600: *speed = B9600; return true;
    case 19200: *speed = B19200; return true;
    case 38400: *speed = B38400; return true;
    case 57600: *speed = B57600; return true;
    case 115200: *speed = B115200; return true;
    case 230400: *speed = B230400; return true;
    case 460800: *speed = B460800; return true;
    default: return false;
    }
}

int MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
}

class TermiosPort final : public SerialPort {
  public:
    TermiosPort(int fd, int baud, std::string path)
        : fd_(fd), baud_(baud), path_(std::move(path)) {}
    ~TermiosPort() override {
        // What is still on its way (the tail of a stream just written) leaves the line before
        // the port closes: the next program's open flushes whatever is still queued. The
        // port's model counts here even on a line not yet seen at its rate, since a
        // pseudo-terminal or an adapter reports an empty queue while the bytes are still
        // going out; there it counts no more than a driver's queue holds (writes to a full
        // queue wait), as a line that takes bytes faster than its rate never fills one. The
        // adapter's own buffer, which no count shows, gets the time of its bytes after that.
        if (waitForDrain(pacedLine_ ? kWholeModel : kAssumedOutputQueue))
            ::usleep(static_cast<useconds_t>(int64_t{kAdapterBufferBytes} * kBitsPerByte * 1000000 /
                                             baud_));
        ::ioctl(fd_, TIOCNXCL); // the flag outlives close() on a pseudo-terminal
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }

    size_t read(uint8_t *dest, size_t capacity) override {
        if (capacity == 0)
            return 0;
        if (next_ == end_ && !fill())
            return 0;
        const size_t n = std::min(capacity, end_ - next_);
        std::memcpy(dest, buffer_ + next_, n);
        next_ += n;
        return n;
    }

    bool write(const uint8_t *data, size_t length) override {
        size_t done = 0;
        while (done < length) {
            if (gone_)
                return false;
            ssize_t n = ::write(fd_, data + done, length - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                addToModel(static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return fail("write", errno);
            if (!waitForRoom()) {
                // The line has stopped: what is left of the unfinished frame (and of the
                // stream it belongs to) is dropped, so that the next command does not queue
                // up behind bytes that can no longer make a whole frame.
                if (!gone_)
                    ::tcflush(fd_, TCOFLUSH);
                modelled_ = 0; // nothing of it is on its way any more
                return false;
            }
        }
        return true;
    }

    // Waits while the port reports bytes still queued or, on a line that has shown it drains
    // at its rate, while the model says bytes are still on their way; at most the drain time
    // of what is pending at the start plus the margin.
    void drain() override { waitForDrain(pacedLine_ ? kWholeModel : 0); }

    void purgeInput() override {
        next_ = end_ = 0;
        ::tcflush(fd_, TCIFLUSH);
    }

    bool clearErrors() override { return !gone_; }

  private:
    using Clock = std::chrono::steady_clock;

    // drain(), with the model of the line counted up to modelCap bytes (0: not at all); false
    // when nothing was pending.
    static constexpr double kWholeModel = 1e9;
    bool waitForDrain(double modelCap) {
        const auto pending = [this, modelCap] {
            decayModel();
            const int model = static_cast<int>(std::min(modelled_, modelCap));
            return std::max(reported(), model);
        };
        int left = pending();
        if (left <= 0 || gone_)
            return false;
        const int limit = DrainWaitMs(left, baud_);
        const auto start = Clock::now();
        while (left > 0 && MillisecondsSince(start) < limit) {
            const int64_t due = int64_t{left} * kBitsPerByte * 1000 / baud_;
            const int ms = static_cast<int>(std::clamp<int64_t>(due, 1, 10));
            ::usleep(static_cast<useconds_t>(ms) * 1000);
            left = pending();
        }
        return true;
    }

    // Bytes still in the output queue: what the port reports, or, when that is less, what
    // the model of the line says (a pseudo-terminal always reports 0, and a queue that took
    // more than the driver's usual size must still be allowed to drain).
    int queued() {
        int count = 0;
        if (::ioctl(fd_, TIOCOUTQ, &count) != 0 || count < 0)
            count = 0;
        decayModel();
        return std::max(count, static_cast<int>(std::min(modelled_, 1e9)));
    }

    // Reported queue only: the model always shrinks and cannot show that the line moves.
    int reported() const {
        int count = 0;
        if (::ioctl(fd_, TIOCOUTQ, &count) != 0 || count < 0)
            return 0;
        return count;
    }

    // The model: every byte written joins a queue that the line empties at its rate.
    void decayModel() {
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - modelledAt_).count();
        modelled_ = std::max(0.0, modelled_ - seconds * baud_ / kBitsPerByte);
        modelledAt_ = now;
    }
    void addToModel(size_t bytes) {
        decayModel();
        modelled_ += static_cast<double>(bytes);
    }

    // Waits until the port takes bytes again. The limit follows from what is still queued
    // (DrainWaitMs); while the queue keeps shrinking without room being reported yet, the
    // wait starts over with the limit of the smaller queue.
    bool waitForRoom() {
        int before = reported();
        int limit = DrainWaitMs(queued(), baud_);
        auto start = Clock::now();
        const auto waitStart = start;
        for (;;) {
            pollfd p{fd_, POLLOUT, 0};
            const int left = std::max(0, limit - MillisecondsSince(start));
            const int ready = ::poll(&p, 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return fail("wait to write", errno);
            if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return fail("write (the line hung up)", EIO);
            if (ready > 0) {
                // Room after a wait of half a queue's drain time or more: the line drains at
                // its rate (a real port, a paced line), so the model of its queue holds. Room
                // sooner: the far side takes bytes faster, and the model says nothing.
                const int queueHalfMs = kAssumedOutputQueue / 2 * kBitsPerByte * 1000 / baud_;
                pacedLine_ = MillisecondsSince(waitStart) >= queueHalfMs;
                return true;
            }
            const int now = reported();
            if (now >= before)
                return false; // nothing left the queue for a whole limit
            before = now;
            limit = DrainWaitMs(now, baud_);
            start = Clock::now();
        }
    }

    // Waits up to the per-byte limit and takes every byte already waiting.
    bool fill() {
        next_ = end_ = 0;
        if (gone_)
            return false;
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, kByteWaitMs);
        if (ready <= 0)
            return false;
        if (p.revents & POLLNVAL)
            return fail("read", EBADF);
        ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            end_ = static_cast<size_t>(n);
            return true;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // The other side of the line has gone (a pseudo-terminal's master closed, a USB
            // adapter unplugged): later calls fail at once instead of waiting out each limit.
            return fail(n == 0 ? "read (the line hung up)" : "read", n == 0 ? EIO : errno);
        }
        return false;
    }

    // The port is gone: kept as the thread's last error with the step that found it.
    bool fail(const char *step, int systemError) {
        if (!gone_)
            SetLastError(std::string(step) + " " + path_, systemError);
        gone_ = true;
        return false;
    }

    int fd_;
    int baud_;
    std::string path_;
    bool gone_ = false;
    double modelled_ = 0;    // bytes the line may still hold, by the model
    bool pacedLine_ = false; // the last wait for room showed a line at its rate
    Clock::time_point modelledAt_ = Clock::now();
    uint8_t buffer_[4096];
    size_t next_ = 0, end_ = 0;
};

} // namespace

std::string SerialPathOfPort(int portNumber) {
    std::string name = "VANTOR_COM" + std::to_string(portNumber);
    if (const char *path = std::getenv(name.c_str()); path != nullptr && *path != '\0')
        return path;
    return "/dev/ttyUSB" + std::to_string(portNumber - 1);
}

std::unique_ptr<SerialPort> OpenTermiosPort(const std::string &path, int baud) {
    speed_t speed;
    if (!SpeedOfBaud(baud, &speed)) {
        SetLastError("set " + path + " to " + std::to_string(baud) + " baud", EINVAL);
        return nullptr;
    }
    // A port that another process holds with TIOCEXCL refuses the open with EBUSY (unless we
    // are root); one that does not exist gives ENOENT, one this user may not open EACCES.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError("open " + path, errno);
        return nullptr;
    }
    auto refuse = [fd](const std::string &what, int systemError) {
        SetLastError(what, systemError);
        ::close(fd);
        return nullptr;
    };
    if (!::isatty(fd))
        return refuse("open " + path + " (not a serial port)", ENOTTY);
    // flock is what keeps a second link off the port even for root, who ignores TIOCEXCL.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse("lock " + path + " (held by another process or link)",
                      errno == EWOULDBLOCK ? EBUSY : errno);
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH); // nothing of ours has been written yet

    termios line{};
    if (::tcgetattr(fd, &line) != 0) {
        const int error = errno;
        ::ioctl(fd, TIOCNXCL);
        return refuse("read the line settings of " + path, error);
    }
    // Raw bytes: no line editing, echo, signal characters or newline translation.
    line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    line.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    cfsetispeed(&line, speed);
    cfsetospeed(&line, speed);
    if (::tcsetattr(fd, TCSANOW, &line) != 0) {
        const int error = errno;
        ::ioctl(fd, TIOCNXCL);
        return refuse("set the line settings of " + path, error);
    }
    return std::make_unique<TermiosPort>(fd, baud, path);
}

} // namespace vantor
