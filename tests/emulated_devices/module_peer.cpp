/*
 * Sends one request at a time over a Unix stream socket and waits for its answer. control(),
 * write() and read() differ in the type bytes and payload they give to exchange(), which sends
 * header and payload, then takes the reply's header, status byte and remaining data. Nothing here
 * locks, so calls on one peer must not overlap.
 */
#include "module_peer.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace emulated {

namespace {

// Applies to each wait for more bytes, not to the whole answer, because receiveAll() polls anew
// before every recv.
constexpr int kAnswerWaitMs = 5000;
// Checked before the buffer is allocated, so a garbled length cannot ask for gigabytes.
constexpr size_t kMaxAnswer = 65536 + 16;

} // namespace

ModulePeer::~ModulePeer() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool ModulePeer::connect(const std::string &path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

int ModulePeer::control(const uint8_t *block, size_t length) {
    return exchange('C', block, length, 'c', nullptr);
}

int ModulePeer::write(const uint8_t *data, size_t length) {
    return exchange('W', data, length, 'w', nullptr);
}

int ModulePeer::read(size_t length, std::vector<uint8_t> *data) {
    // The wanted length is itself the payload, low byte first: 512 goes out as 00 02 00 00.
    const uint8_t wanted[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 24)};
    return exchange('R', wanted, sizeof wanted, 'r', data);
}

int ModulePeer::exchange(char type, const uint8_t *payload, size_t length, char answer,
                         std::vector<uint8_t> *data) {
    const uint8_t head[5] = {static_cast<uint8_t>(type), static_cast<uint8_t>(length),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 24)};
    if (!sendAll(head, sizeof head) || !sendAll(payload, length))
        return -1;
    uint8_t reply[5];
    if (!receiveAll(reply, sizeof reply))
        return -1;
    // The top byte is widened before its shift; as an int, a value from 0x80 up would reach the
    // sign bit.
    const size_t replyLength = reply[1] | reply[2] << 8 | reply[3] << 16 | size_t{reply[4]} << 24;
    // The length includes the status byte, so 1 is the least and 5 means a status and four data
    // bytes.
    if (reply[0] != static_cast<uint8_t>(answer) || replyLength < 1 || replyLength > kMaxAnswer)
        return -1;
    uint8_t status = 0;
    if (!receiveAll(&status, 1))
        return -1;
    std::vector<uint8_t> rest(replyLength - 1);
    if (!rest.empty() && !receiveAll(rest.data(), rest.size()))
        return -1;
    if (data != nullptr)
        *data = std::move(rest);
    return status;
}

bool ModulePeer::sendAll(const uint8_t *bytes, size_t length) {
    while (fd_ >= 0 && length > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error here instead of a SIGPIPE that ends the test process.
        const ssize_t n = ::send(fd_, bytes, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    // A length of 0 skips the loop, so an empty payload succeeds as long as there is a connection.
    return fd_ >= 0;
}

bool ModulePeer::receiveAll(uint8_t *bytes, size_t length) {
    while (fd_ >= 0 && length > 0) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, kAnswerWaitMs) <= 0)
            return false;
        const ssize_t n = ::recv(fd_, bytes, length, 0);
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

} // namespace emulated
