#include "links/termios_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vantor {
namespace {

constexpr int kByteWaitMs = 100;  // per-byte read limit
constexpr int kWriteWaitMs = 100; // write time-out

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

class TermiosPort final : public SerialPort {
  public:
    explicit TermiosPort(int fd) : fd_(fd) {}
    ~TermiosPort() override {
        ::ioctl(fd_, TIOCNXCL); // the flag outlives close() on a pseudo-terminal
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }

    bool readByte(uint8_t *byte) override {
        if (next_ == end_ && !fill())
            return false;
        *byte = buffer_[next_++];
        return true;
    }

    bool write(const uint8_t *data, size_t length) override {
        size_t done = 0;
        while (done < length) {
            ssize_t n = ::write(fd_, data + done, length - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return fail();
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, kWriteWaitMs) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return false;
        }
        return true;
    }

    void purgeInput() override {
        next_ = end_ = 0;
        ::tcflush(fd_, TCIFLUSH);
    }

    bool clearErrors() override { return !gone_; }

  private:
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
            return fail();
        ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            end_ = static_cast<size_t>(n);
            return true;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // The other side of the line has gone (a pseudo-terminal's master closed, a USB
            // adapter unplugged): later calls fail at once instead of waiting out each limit.
            return fail();
        }
        return false;
    }

    bool fail() {
        gone_ = true;
        return false;
    }

    int fd_;
    bool gone_ = false;
    uint8_t buffer_[512];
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
    if (!SpeedOfBaud(baud, &speed))
        return nullptr;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto refuse = [fd] {
        ::close(fd);
        return nullptr;
    };
    if (!::isatty(fd))
        return refuse();
    // flock is what keeps a second link off the port even for root, who ignores TIOCEXCL.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse();
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH); // nothing of ours has been written yet

    termios line{};
    if (::tcgetattr(fd, &line) != 0) {
        ::ioctl(fd, TIOCNXCL);
        return refuse();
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
        ::ioctl(fd, TIOCNXCL);
        return refuse();
    }
    return std::make_unique<TermiosPort>(fd);
}

} // namespace vantor
