#include "socket_link.h"

#include "unix_socket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vmodule {

namespace {

constexpr size_t kMessageHeader = 5;
constexpr size_t kControlBlockSize = 74;
constexpr size_t kMaxTransfer = 65536;            // one bulk transfer
constexpr size_t kMaxMessage = kMaxTransfer + 16; // anything longer is not this protocol
constexpr size_t kMaxPendingOutput = 1 << 20;     // stop reading while the host does not read
constexpr uint8_t kWritten = 0, kRefused = 1;     // status of a 'w' reply

uint32_t Le32(std::span<const uint8_t> p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

} // namespace

std::string SocketLink::Open() {
    std::string error;
    listener_ = ListenUnix(path_, error);
    return error;
}

void SocketLink::Close() {
    Disconnect();
    if (listener_ >= 0) {
        close(listener_);
        listener_ = -1;
        unlink(path_.c_str());
    }
}

void SocketLink::Arm(Poller &poller) {
    listen_slot_ = client_slot_ = kNoSlot;
    if (exchange_.ReleaseDue(kind_))
        poller.WakeAt(Clock::now());
    if (client_ >= 0) {
        short events = 0;
        if (output_.size() < kMaxPendingOutput && !close_after_output_)
            events |= POLLIN;
        if (!output_.empty())
            events |= POLLOUT;
        client_slot_ = poller.Add(client_, events);
    } else if (listener_ >= 0) {
        // Further hosts wait in the backlog until this one has gone.
        listen_slot_ = poller.Add(listener_, POLLIN);
    }
}

void SocketLink::Handle(const Poller &poller, Clock::time_point now) {
    if (exchange_.ReleaseDue(kind_)) {
        // A held command goes ahead: carried out even when its host has gone.
        Reply reply = exchange_.TakeReleased(now);
        if (client_ >= 0) {
            TakeReply(std::move(reply), now);
            if (waiting_read_) {
                const size_t wanted = *waiting_read_;
                waiting_read_.reset();
                exchange_.NoteWaitingRead(std::nullopt);
                Read(wanted);
            }
            WriteOutput();
        }
    }
    if (poller.Events(listen_slot_) & POLLIN)
        Accept();
    const short events = poller.Events(client_slot_);
    if (client_ < 0 || events == 0)
        return;
    if (events & POLLOUT)
        WriteOutput();
    if (client_ >= 0 && (events & (POLLIN | POLLHUP | POLLERR)))
        ReadMessages(now);
}

void SocketLink::Accept() {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    client_ = fd;
    input_.clear();
    output_.clear();
    close_after_output_ = false;
    waiting_read_.reset();
    exchange_.NoteWaitingRead(std::nullopt);
    ClearPending();
}

void SocketLink::Disconnect() {
    if (client_ >= 0)
        close(client_);
    client_ = -1;
    input_.clear();
    output_.clear();
    waiting_read_.reset();
    exchange_.NoteWaitingRead(std::nullopt);
    ClearPending();
}

void SocketLink::ClearPending() {
    answer_.clear();
    raw_.clear();
    raw_active_ = false;
    raw_offset_ = 0;
    download_ = {};
}

void SocketLink::ReadMessages(Clock::time_point now) {
    uint8_t buffer[65536];
    ssize_t n = recv(client_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        Disconnect();
        return;
    }
    input_.insert(input_.end(), buffer, buffer + n);
    size_t start = 0;
    while (client_ >= 0 && !close_after_output_ && input_.size() - start >= kMessageHeader) {
        const uint32_t length = Le32(std::span(input_).subspan(start + 1, 4));
        if (length > kMaxMessage) {
            std::fprintf(stderr, "vmodule: message of %u bytes refused; host disconnected\n",
                         length);
            Disconnect();
            return;
        }
        if (input_.size() - start < kMessageHeader + length)
            break;
        const uint8_t type = input_[start];
        const std::vector<uint8_t> payload(input_.begin() + start + kMessageHeader,
                                           input_.begin() + start + kMessageHeader + length);
        start += kMessageHeader + length;
        if (!OnMessage(type, payload, now)) {
            std::fprintf(stderr, "vmodule: unknown message type 0x%02X; host disconnected\n", type);
            Disconnect();
            return;
        }
    }
    if (client_ >= 0)
        input_.erase(input_.begin(), input_.begin() + static_cast<long>(start));
    WriteOutput();
}

bool SocketLink::OnMessage(uint8_t type, std::span<const uint8_t> payload, Clock::time_point now) {
    switch (type) {
    case 'C': OnControl(payload); return true;
    case 'W': OnWrite(payload, now); return true;
    case 'R': OnRead(payload); return true;
    default: return false;
    }
}

void SocketLink::OnControl(std::span<const uint8_t> payload) {
    if (kind_ != LinkKind::Usb || payload.size() != kControlBlockSize) {
        Respond('c', 1);
        return;
    }
    // Flag 0: a command frame follows, so whatever transfer was under way is over.
    if (payload[0] == 0) {
        answer_.clear();
        raw_active_ = false;
        download_ = {};
    }
    Respond('c', 0);
}

void SocketLink::OnWrite(std::span<const uint8_t> payload, Clock::time_point now) {
    Respond('w', TakeWrite(payload, now) ? kWritten : kRefused);
}

// Takes one bulk write: a command frame, or a block of the download under way. False when the
// module refuses the bytes: a block that no download awaits, because the command before it
// failed or was refused, is not taken into any buffer, and the host must hear so.
bool SocketLink::TakeWrite(std::span<const uint8_t> payload, Clock::time_point now) {
    Packet packet;
    size_t used = 0;
    ParseStatus status = ParseFrame(payload, packet, used);
    const bool frame = status == ParseStatus::Ok || status == ParseStatus::BadChecksum;
    const bool command =
        frame && packet.id == kCommand && (!download_.Active() || used == payload.size());
    if (download_.Active() && !command) {
        download_.Append(payload);
        // A template comes as one block of the host's template length (512 or 1024 bytes);
        // images and firmware as blocks that add up to their size.
        if (download_.kind == Transfer::Template || download_.data.size() >= download_.limit) {
            Download done = std::move(download_);
            download_ = {};
            done.data.resize(std::min(done.data.size(), done.limit));
            exchange_.OnDownloadEnd(done.kind, done.buffer, done.data, true, 0, kind_);
        }
        return true;
    }
    if (!frame)
        return false; // neither a command nor awaited data: refused
    if (download_.Active())
        std::fprintf(stderr, "vmodule: download abandoned for a new command\n");
    TakeReply(exchange_.OnPacket(packet, status, kind_, now), now);
    return true;
}

// Makes what the module answered to a command the next reads' data.
void SocketLink::TakeReply(Reply reply, Clock::time_point now) {
    if (reply.drop) {
        close_after_output_ = true;
        return;
    }
    if (reply.bytes.empty() && reply.raw.empty() && reply.download == Transfer::None &&
        !reply.silent)
        return; // not for this module: the old answer, if any, stays
    ClearPending();
    answer_ = std::move(reply.bytes);
    if (!reply.raw.empty()) {
        raw_ = std::move(reply.raw);
        raw_active_ = true;
        raw_pad_ = reply.pad_raw;
        raw_limit_ = std::min(reply.raw_limit, raw_.size());
    }
    if (reply.download != Transfer::None) {
        download_.kind = reply.download;
        download_.buffer = reply.download_buffer;
        download_.limit = reply.download_size;
        download_.last = now;
    }
}

void SocketLink::OnRead(std::span<const uint8_t> payload) {
    const size_t wanted = payload.size() == 4 ? Le32(payload) : 0;
    if (wanted == 0 || wanted > kMaxTransfer) {
        Respond('r', 1);
        return;
    }
    if (exchange_.Holding(kind_)) {
        waiting_read_ = wanted; // answered once the held command has been released
        exchange_.NoteWaitingRead(wanted);
        return;
    }
    Read(wanted);
}

void SocketLink::Read(size_t wanted) {
    if (!answer_.empty()) {
        const size_t n = std::min(wanted, answer_.size());
        Respond('r', 0, std::span(answer_).first(n));
        answer_.clear();
        return;
    }
    if (!raw_active_) {
        Respond('r', 1); // nothing to read: the read times out on a real module
        return;
    }
    if (raw_pad_) {
        // A template: as many bytes as the host reads, zeros after the template.
        std::vector<uint8_t> block(wanted, 0);
        std::copy_n(raw_.begin(), std::min(wanted, raw_limit_), block.begin());
        raw_active_ = false;
        if (raw_limit_ < raw_.size())
            block.resize(std::min(wanted, raw_limit_));
        if (block.empty())
            Respond('r', 1);
        else
            Respond('r', 0, block);
        return;
    }
    const size_t n = std::min(wanted, raw_limit_ - raw_offset_);
    if (n == 0) {
        raw_active_ = false;
        Respond('r', 1); // the stalled rest never comes
        return;
    }
    Respond('r', 0, std::span(raw_).subspan(raw_offset_, n));
    raw_offset_ += n;
    if (raw_offset_ == raw_.size())
        raw_active_ = false;
}

void SocketLink::Respond(uint8_t type, uint8_t status, std::span<const uint8_t> data) {
    const uint32_t length = static_cast<uint32_t>(1 + data.size());
    output_.push_back(type);
    for (int shift = 0; shift < 32; shift += 8)
        output_.push_back(static_cast<uint8_t>(length >> shift));
    output_.push_back(status);
    output_.insert(output_.end(), data.begin(), data.end());
}

void SocketLink::WriteOutput() {
    while (!output_.empty()) {
        ssize_t n = send(client_, output_.data(), output_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            Disconnect();
            return;
        }
        output_.erase(output_.begin(), output_.begin() + n);
    }
    if (close_after_output_) {
        std::fprintf(stderr, "vmodule: link dropped\n");
        Disconnect();
    }
}

} // namespace vmodule
