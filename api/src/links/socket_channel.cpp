#include "links/socket_channel.h"

#include "core/last_error.h"
#include "links/usb_control_block.h"

#include <VantorAPIEx.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantor {
namespace {

constexpr int kMinRoundTripMs = 200; // a real round trip can never meet a 1 ms limit
constexpr int kWriteAnswerMs = 8000;
constexpr int kReadAnswerMs = 8000;

// How a reply wait ended: the whole reply came, the peer went silent or away, or interrupt().
enum class Wait { Done, Failed, Interrupted };

class SocketChannel final : public BlockChannel {
  public:
    SocketChannel(int fd, bool sendsControlStep, std::string path)
        : fd_(fd), control_(sendsControlStep), path_(std::move(path)),
          interrupt_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~SocketChannel() override {
        drop();
        if (interrupt_ >= 0)
            ::close(interrupt_);
    }

    void interrupt() noexcept override {
        const uint64_t one = 1;
        if (interrupt_ >= 0) {
            ssize_t ignored = ::write(interrupt_, &one, sizeof one);
            (void)ignored;
        }
    }

    void armInterrupt(bool on) override {
        uint64_t count = 0;
        if (on && interrupt_ >= 0) {
            ssize_t ignored = ::read(interrupt_, &count, sizeof count); // forget earlier requests
            (void)ignored;
        }
        armed_ = on;
    }

    int controlStep(int flag, uint32_t length, int waitMs) override {
        if (!control_)
            return alive() ? PS_OK : PS_ERR_ARGUMENT;
        const UsbControlBlock block = BuildUsbControlBlock(flag, length);
        uint8_t status = 1;
        if (!request('C', block.data(), block.size()) ||
            !awaitReply('c', &status, 1, std::max(waitMs, kMinRoundTripMs)))
            return PS_ERR_ARGUMENT;
        return status == 0 ? PS_OK : PS_ERR_ARGUMENT;
    }

    bool writeOnce(const uint8_t *data, size_t length) override {
        uint8_t status = 1;
        return request('W', data, length) && awaitReply('w', &status, 1, kWriteAnswerMs) &&
               status == 0;
    }

    bool readOnce(uint8_t *data, size_t length, size_t *received) override {
        uint8_t wanted[4];
        // Low byte first: a length of 73,728 (0x12000) is sent as 00 20 01 00.
        for (int i = 0; i < 4; ++i)
            wanted[i] = static_cast<uint8_t>(length >> (8 * i));
        *received = 0;
        if (!request('R', wanted, sizeof wanted))
            return false;
        uint8_t status = 1;
        // A reply with less data than wanted still succeeds, so the caller has to look at
        // *received. The count is also stored when the status is nonzero and the read returns
        // false.
        return awaitReply('r', &status, 1, kReadAnswerMs, data, length, received) && status == 0;
    }

    bool alive() const override { return fd_ >= 0; }
    std::string portPath() const override { return path_; }

  private:
    bool request(char type, const uint8_t *payload, size_t length) {
        if (owed_.pending && !settleOwedReply())
            return false;
        uint8_t head[5] = {static_cast<uint8_t>(type), static_cast<uint8_t>(length),
                           static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 24)};
        return sendAll(head, sizeof head) && sendAll(payload, length);
    }

    // Reads one reply: type, length, then `statusLength` status bytes and the rest as data.
    // Anything unexpected (wrong type, too much data, silence) leaves the stream in an unknown
    // state, so the connection is dropped and every later call fails at once. A wait that
    // interrupt() ends leaves the rest of the reply owed: it is read and dropped before the
    // next request, which puts the stream back in step.
    bool awaitReply(char type, uint8_t *status, size_t statusLength, int waitMs,
                    uint8_t *data = nullptr, size_t capacity = 0, size_t *received = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        uint8_t head[5];
        size_t have = 0;
        Wait w = receiveAll(head, sizeof head, deadline, &have);
        if (w == Wait::Interrupted)
            return owe(head, have, 0);
        if (w != Wait::Done)
            return drop();
        const size_t length = head[1] | head[2] << 8 | head[3] << 16 | size_t(head[4]) << 24;
        if (head[0] != static_cast<uint8_t>(type) || length < statusLength ||
            length - statusLength > capacity)
            return drop();
        have = 0;
        w = receiveAll(status, statusLength, deadline, &have);
        if (w == Wait::Interrupted)
            return owe(head, sizeof head, length - have);
        if (w != Wait::Done)
            return drop();
        const size_t dataLength = length - statusLength;
        have = 0;
        if (dataLength > 0) {
            w = receiveAll(data, dataLength, deadline, &have);
            if (w == Wait::Interrupted)
                return owe(head, sizeof head, dataLength - have);
            if (w != Wait::Done)
                return drop();
        }
        if (received)
            *received = dataLength;
        return true;
    }

    // Notes what an interrupted reply still owes: the head bytes that came, and when the head
    // is whole, the count of bytes after those already read.
    bool owe(const uint8_t *head, size_t headHave, size_t bodyLeft) {
        owed_.pending = true;
        std::memcpy(owed_.head, head, headHave);
        owed_.headHave = headHave;
        owed_.bodyLeft = bodyLeft;
        return false;
    }

    // Reads the rest of an interrupted reply and drops it (the module answers every request,
    // late or not); a peer that stays silent is dropped.
    bool settleOwedReply() {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadAnswerMs);
        const bool wasArmed = armed_;
        armed_ = false; // settling is not the transfer's wait: nothing interrupts it
        size_t have = 0;
        bool ok = receiveAll(owed_.head + owed_.headHave, sizeof owed_.head - owed_.headHave,
                             deadline, &have) == Wait::Done;
        if (ok && owed_.headHave < sizeof owed_.head) {
            const uint8_t *h = owed_.head;
            owed_.bodyLeft = h[1] | h[2] << 8 | h[3] << 16 | size_t(h[4]) << 24;
        }
        uint8_t discard[4096];
        while (ok && owed_.bodyLeft > 0) {
            const size_t n = std::min(owed_.bodyLeft, sizeof discard);
            have = 0;
            ok = receiveAll(discard, n, deadline, &have) == Wait::Done;
            owed_.bodyLeft -= n;
        }
        armed_ = wasArmed;
        owed_ = {};
        return ok || drop();
    }

    bool sendAll(const uint8_t *bytes, size_t length) {
        while (fd_ >= 0 && length > 0) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the process.
            ssize_t n = ::send(fd_, bytes, length, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return drop();
            bytes += n;
            length -= static_cast<size_t>(n);
        }
        return fd_ >= 0;
    }

    // Receives exactly `length` bytes; *have counts those that came, also when the wait ends
    // early.
    Wait receiveAll(uint8_t *bytes, size_t length, std::chrono::steady_clock::time_point deadline,
                    size_t *have) {
        while (fd_ >= 0 && length > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0)
                return Wait::Failed;
            pollfd p[2] = {{fd_, POLLIN, 0}, {interrupt_, POLLIN, 0}};
            const nfds_t count = armed_ && interrupt_ >= 0 ? 2 : 1;
            int ready = ::poll(p, count, static_cast<int>(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return Wait::Failed;
            if (count == 2 && (p[1].revents & POLLIN) && !(p[0].revents & POLLIN))
                return Wait::Interrupted;
            ssize_t n = ::recv(fd_, bytes, length, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return Wait::Failed;
            bytes += n;
            length -= static_cast<size_t>(n);
            *have += static_cast<size_t>(n);
        }
        return fd_ >= 0 ? Wait::Done : Wait::Failed;
    }

    // Returns false so that callers can close and fail in one statement. Repeated calls are
    // harmless because fd_ is already -1, which the destructor relies on.
    bool drop() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    }

    // The rest of a reply whose wait interrupt() ended.
    struct OwedReply {
        bool pending = false;
        uint8_t head[5] = {};
        size_t headHave = 0;
        size_t bodyLeft = 0;
    };

    int fd_;
    bool control_;
    std::string path_;
    int interrupt_; // eventfd: interrupt() makes it readable
    bool armed_ = false;
    OwedReply owed_;
};

} // namespace

std::vector<std::string> VirtualModulePaths(const char *variable) {
    std::vector<std::string> paths;
    const char *value = std::getenv(variable);
    if (value == nullptr)
        return paths;
    std::string list = value;
    size_t start = 0;
    // Empty parts are skipped, so "a::b:" gives a and b. At the last part end is list.size(),
    // which moves start past the size and ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::unique_ptr<BlockChannel> OpenSocketChannel(const std::string &path, bool sendsControlStep) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        SetLastError("connect to virtual module socket '" + path + "'", ENAMETOOLONG);
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError("create a socket", errno);
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        SetLastError("connect to virtual module " + path, errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SocketChannel>(fd, sendsControlStep, path);
}

} // namespace vantor
