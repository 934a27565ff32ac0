#include "pty_peer.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace peers {

PtyPeer::PtyPeer(int comNumber, Handler handler) : handler_(std::move(handler)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ::ptsname(master_);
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

void PtyPeer::run() {
    Bytes pending;
    while (!stop_) {
        int fd;
        {
            std::lock_guard lock(mutex_);
            fd = master_;
        }
        if (fd < 0)
            return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        uint8_t chunk[4096];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        pending.insert(pending.end(), chunk, chunk + n);
        // Take every complete frame; drop bytes before a header.
        for (;;) {
            size_t start = 0;
            while (start + 1 < pending.size() &&
                   !(pending[start] == 0xEF && pending[start + 1] == 0x01))
                ++start;
            pending.erase(pending.begin(), pending.begin() + long(start));
            auto frame = Parse(pending);
            if (!frame)
                break;
            pending.erase(pending.begin(), pending.begin() + long(frame->raw.size()));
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
}

} // namespace peers
