#include "pty_peer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace peers {

PtyPeer::PtyPeer(int comNumber, Handler handler) : handler_(std::move(handler)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ::ptsname(master_);
    // Packet mode: the master learns when the host discards its output queue (tcflush), which
    // on a real port empties the line's queue too.
    int on = 1;
    ::ioctl(master_, TIOCPKT, &on);
    slaveKeeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(slaveKeeper_, &raw);
    cfmakeraw(&raw);
    ::tcsetattr(slaveKeeper_, TCSANOW, &raw);
    variable_ = "VANTOR_COM" + std::to_string(comNumber);
    ::setenv(variable_.c_str(), slavePath_.c_str(), 1);
    thread_ = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer() {
    stop_ = true;
    thread_.join();
    ::unsetenv(variable_.c_str());
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyPeer::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<ParsedFrame> PtyPeer::received() {
    std::lock_guard lock(mutex_);
    return frames_;
}

bool PtyPeer::waitForFrames(size_t count, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (received().size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

termios PtyPeer::slaveSettings() const {
    termios t{};
    ::tcgetattr(slaveKeeper_, &t);
    return t;
}

void PtyPeer::write(const Bytes &bytes) {
    std::lock_guard lock(mutex_);
    if (master_ >= 0 && ::write(master_, bytes.data(), bytes.size()) < 0)
        return;
}

void PtyPeer::hangUp() {
    std::lock_guard lock(mutex_);
    ::close(slaveKeeper_);
    slaveKeeper_ = -1;
    ::close(master_);
    master_ = -1;
}

void PtyPeer::pace(double bytesPerSecond) {
    rate_ = bytesPerSecond;
}

void PtyPeer::stall(bool stalled) {
    stalled_ = stalled;
}

size_t PtyPeer::bytesTaken() {
    return taken_;
}

std::chrono::steady_clock::time_point PtyPeer::lastRoom() {
    std::lock_guard lock(roomMutex_);
    return stopped_ ? roomAt_ : std::chrono::steady_clock::now();
}

namespace {
constexpr auto kFrameGap = std::chrono::milliseconds(200);
}

void PtyPeer::run() {
    using Clock = std::chrono::steady_clock;
    while (!stop_) {
        int fd;
        {
            std::lock_guard lock(mutex_);
            fd = master_;
        }
        if (fd < 0)
            return;
        const bool stalled = stalled_;
        const bool paced = rate_ > 0;
        // A paced line reads the terminal empty (so that no bytes wait there unseen) and moves
        // bytes every millisecond while it has some; a stalled one takes nothing, so that the
        // terminal fills up behind it.
        const size_t room = 4096;
        pollfd p{fd, static_cast<short>(stalled ? 0 : POLLIN), 0};
        ::poll(&p, 1, paced && !line_.empty() ? 1 : 20);
        const auto now = Clock::now();
        if (p.revents & POLLIN) {
            uint8_t packet[4097];
            ssize_t n = ::read(fd, packet, std::min(room, sizeof packet - 1) + 1);
            const uint8_t *chunk = packet + 1;
            if (n > 0 && packet[0] != TIOCPKT_DATA) {
                if ((packet[0] & TIOCPKT_FLUSHWRITE) && paced)
                    dropQueue();
                n = 0;
            } else if (n > 0) {
                --n;
            }
            if (n > 0 && paced) {
                if (line_.empty()) {
                    busySince_ = now;
                    takenInStretch_ = 0;
                }
                line_.insert(line_.end(), chunk, chunk + n);
            } else if (n > 0) {
                take(chunk, static_cast<size_t>(n), fd);
            }
        }
        if (paced && !moveLine(now, fd))
            return;
        if (!pending_.empty() && !stalled && line_.empty() && now - lastTaken_ > kFrameGap) {
            // A frame whose sender stopped half-way is given up; frames that begin inside it
            // count.
            pending_.erase(pending_.begin());
            take(nullptr, 0, fd);
        }
    }
}

void PtyPeer::dropQueue() {
    // What the host had queued before its flush is gone. Every byte in the queue was read
    // before the flush (a read after it returns the flush status first). Bytes still in the
    // terminal's own buffer cannot be told apart from later ones and are kept.
    line_.clear();
}

bool PtyPeer::moveLine(std::chrono::steady_clock::time_point now, int fd) {
    const bool stalled = stalled_;
    if (wasStalled_ && !stalled) {
        busySince_ = now; // a resumed line goes on at its rate, without a burst
        takenInStretch_ = 0;
    }
    wasStalled_ = stalled;
    if (!stalled && !line_.empty()) {
        // The line's schedule runs from the start of the busy stretch, so late wake-ups do
        // not slow it down.
        const double seconds = std::chrono::duration<double>(now - busySince_).count();
        const size_t due = static_cast<size_t>(seconds * rate_);
        size_t n = due > takenInStretch_ ? due - takenInStretch_ : 0;
        n = std::min(n, line_.size());
        if (n > 0) {
            Bytes out(line_.begin(), line_.begin() + long(n));
            line_.erase(line_.begin(), line_.begin() + long(n));
            takenInStretch_ += n;
            take(out.data(), out.size(), fd);
        }
    }
    // Room is reported only when the queue is nearly empty: the bytes the line holds and those
    // still in the terminal (more than the queue when the host wrote faster than the line
    // could stop it).
    int inTerminal = 0;
    if (::ioctl(fd, FIONREAD, &inTerminal) != 0 || inTerminal < 0)
        inTerminal = 0;
    queued_ = line_.size() + size_t(inTerminal);
    std::lock_guard lock(roomMutex_);
    if (!stopped_ && queued_ >= kLineQueue) {
        ::tcflow(slaveKeeper_, TCOOFF);
        stopped_ = true;
    } else if (stopped_ && queued_ < kRoomBelow) {
        ::tcflow(slaveKeeper_, TCOON);
        stopped_ = false;
        roomAt_ = std::chrono::steady_clock::now();
    }
    return true;
}

void PtyPeer::take(const uint8_t *bytes, size_t count, int fd) {
    if (count > 0) {
        pending_.insert(pending_.end(), bytes, bytes + count);
        taken_ += count;
        lastTaken_ = std::chrono::steady_clock::now();
    }
    // Take every complete frame; drop bytes before a header and frames that cannot be whole.
    for (;;) {
        size_t start = 0;
        while (start + 1 < pending_.size() &&
               !(pending_[start] == 0xEF && pending_[start + 1] == 0x01))
            ++start;
        pending_.erase(pending_.begin(), pending_.begin() + long(start));
        auto frame = Parse(pending_);
        if (!frame) {
            const size_t length = pending_.size() >= 9 ? (pending_[7] << 8 | pending_[8]) : 0;
            const bool whole = pending_.size() >= 9 && pending_.size() >= 9 + length;
            if (whole || length > 350) {
                pending_.erase(pending_.begin()); // damaged: look for the next header
                continue;
            }
            break;
        }
        pending_.erase(pending_.begin(), pending_.begin() + long(frame->raw.size()));
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            frames_.push_back(*frame);
            handler = handler_;
        }
        Bytes reply = handler ? handler(*frame) : Bytes{};
        if (!reply.empty() && ::write(fd, reply.data(), reply.size()) < 0)
            return;
    }
}

size_t PtyCapacity() {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios raw{};
    ::tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    size_t total = 0;
    uint8_t chunk[256] = {};
    for (ssize_t n; (n = ::write(slave, chunk, sizeof chunk)) > 0;)
        total += size_t(n);
    ::close(slave);
    ::close(master);
    return total;
}

} // namespace peers
