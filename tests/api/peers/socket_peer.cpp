/*
 * Plays the module's end of a virtual USB link over a Unix socket. One thread accepts a host and
 * serves its messages one by one; each is logged, then answered with the lower-case form of its
 * type. A bulk write runs the handler and queues the blocks it returns, and later bulk reads take
 * them from the front. The mutex guards the handler, the log and the queue, which test and thread
 * share.
 */
#include "socket_peer.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace peers {
namespace {

bool ReadAll(int fd, uint8_t *bytes, size_t length) {
    while (length > 0) {
        // A stream socket may deliver a message in pieces, so this loops until the full length is
        // in; 0 means the host closed.
        ssize_t n = ::recv(fd, bytes, length, 0);
        if (n <= 0)
            return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

bool SendMessage(int fd, char type, const Bytes &payload) {
    // The length goes out low byte first: 512 payload bytes give 00 02 00 00.
    Bytes m = {uint8_t(type), uint8_t(payload.size()), uint8_t(payload.size() >> 8),
               uint8_t(payload.size() >> 16), uint8_t(payload.size() >> 24)};
    m.insert(m.end(), payload.begin(), payload.end());
    // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE
    // that would end the test program.
    return ::send(fd, m.data(), m.size(), MSG_NOSIGNAL) == ssize_t(m.size());
}

} // namespace

SocketPeer::SocketPeer(bool udisk, WriteHandler handler) : handler_(std::move(handler)) {
    char folder[] = "/tmp/vantor-peer-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        throw std::runtime_error("no temporary folder");
    folder_ = folder;
    path_ = folder_ + "/module.sock";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is 35 characters long, well within sun_path.
    std::strcpy(address.sun_path, path_.c_str());
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0)
        throw std::runtime_error("cannot listen");
    variable_ = udisk ? "VANTOR_VIRTUAL_UDISK" : "VANTOR_VIRTUAL_USB";
    ::setenv(variable_.c_str(), path_.c_str(), 1);
    // The thread starts last, once the socket listens and the members it reads are set.
    thread_ = std::thread([this] { run(); });
}

SocketPeer::~SocketPeer() {
    stop_ = true;
    // The join comes before the socket is closed, since run() still polls it.
    thread_.join();
    ::unsetenv(variable_.c_str());
    ::close(listener_);
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
}

void SocketPeer::setHandler(WriteHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<BulkEvent> SocketPeer::events() {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Bytes> SocketPeer::writes() {
    std::vector<Bytes> all;
    for (const BulkEvent &e : events())
        if (e.type == 'W')
            all.push_back(e.payload);
    return all;
}

void SocketPeer::run() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        while (!stop_ && serve(client)) {
        }
        ::close(client);
    }
}

// Serves one message; false when the connection ends.
bool SocketPeer::serve(int client) {
    pollfd p{client, POLLIN, 0};
    // A quiet 20 ms leaves revents at 0 and returns true, so run() gets to look at stop_ again.
    if (::poll(&p, 1, 20) <= 0)
        return !(p.revents & (POLLHUP | POLLERR));
    uint8_t head[5];
    if (!ReadAll(client, head, sizeof head))
        return false;
    // Without the cast, a top byte of 0x80 or more would shift into the sign of an int.
    const size_t length = head[1] | head[2] << 8 | head[3] << 16 | size_t(head[4]) << 24;
    Bytes payload(length);
    if (length > 0 && !ReadAll(client, payload.data(), length))
        return false;
    const char type = char(head[0]);
    WriteHandler handler;
    {
        std::lock_guard lock(mutex_);
        events_.push_back({type, payload});
        // The handler is copied so that it runs without the lock and may itself call events() or
        // setHandler().
        handler = handler_;
    }
    // The message is already logged here, so a test still sees the one that cut the connection.
    // dropAt_ stays set and cuts later connections too.
    if (dropAt_ == type)
        return false;
    switch (type) {
    case 'C': return SendMessage(client, 'c', {controlStatus_.load()});
    case 'W': {
        std::vector<Bytes> blocks = handler ? handler(payload) : std::vector<Bytes>{};
        {
            std::lock_guard lock(mutex_);
            // Blocks are queued before the write is acknowledged, so a read sent after the
            // acknowledgement finds them. The queue outlives the connection.
            readQueue_.insert(readQueue_.end(), blocks.begin(), blocks.end());
        }
        return SendMessage(client, 'w', {0});
    }
    case 'R': {
        const size_t wanted = payload.size() == 4 ? payload[0] | payload[1] << 8 |
                                                        payload[2] << 16 | size_t(payload[3]) << 24
                                                  : 0;
        Bytes reply = {0};
        std::lock_guard lock(mutex_);
        if (readQueue_.empty()) {
            reply[0] = 1; // nothing to read: this attempt fails
        } else {
            Bytes &block = readQueue_.front();
            // A read stays within one block. With 100 bytes queued and 64 wanted, the first read
            // gets 64 and the next the remaining 36, even if another block waits. An empty block
            // gives one successful read of no bytes.
            const size_t n = std::min(wanted, block.size());
            reply.insert(reply.end(), block.begin(), block.begin() + long(n));
            block.erase(block.begin(), block.begin() + long(n));
            if (block.empty())
                readQueue_.pop_front();
        }
        return SendMessage(client, 'r', reply);
    }
    default: return false;
    }
}

} // namespace peers
