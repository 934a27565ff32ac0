#include "serial_link.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "codes.h"

namespace vmodule {

namespace {

// A frame whose bytes stop for this long is forgotten.
constexpr auto kFrameGap = std::chrono::milliseconds(500);
// A download stream that stops for this long is abandoned.
constexpr auto kDownloadGap = std::chrono::seconds(10);
// After a hang-up the terminal is looked at again this much later.
constexpr auto kHangupPause = std::chrono::milliseconds(100);
// A terminal buffers far more than a wire holds: the module keeps at most this many bytes
// unread by the host, so that a purge by the host or the module really empties the line.
constexpr size_t kMaxAhead = 1024;
// While the host has not read them, the module looks again this often.
constexpr auto kDrainCheck = std::chrono::milliseconds(1);
// After an unfinished stream, the answer to the next command waits this long.
constexpr auto kSettle = std::chrono::milliseconds(20);
// Output that nobody reads for this long is dropped.
constexpr auto kUnreadLimit = std::chrono::seconds(2);
// Paced output goes out in slices of about this length (the schedule itself is absolute).
constexpr auto kPaceSlice = std::chrono::milliseconds(5);

speed_t SpeedOf(int baud_multiple) {
    switch (baud_multiple) {
    case 1: return B9600;
    case 2: return B19200;
    case 4: return B38400;
    case 6: return B57600;
    case 12: return B115200;
    default: return B0;
    }
}

std::string Errno(const std::string &what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

std::string SerialLink::CreateTerminal() {
    // The new terminal is set up and linked before the old one (if any) closes, so that a host
    // that sees its line hang up always finds the path leading to the new one.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return Errno("posix_openpt");
    int slave = -1;
    char name[PATH_MAX];
    std::string error;
    termios t{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        error = Errno("cannot unlock the pseudo-terminal");
    else if ((slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0)
        error = Errno(std::string("cannot open ") + name);
    else if (tcgetattr(slave, &t) != 0)
        error = Errno("tcgetattr");
    if (error.empty()) {
        // Raw 8N2 at the module's speed until a host sets its own.
        cfmakeraw(&t);
        t.c_cflag |= CSTOPB | CLOCAL | CREAD;
        cfsetspeed(&t, SpeedOf(exchange_.module().Regs().baud_multiple));
        if (tcsetattr(slave, TCSANOW, &t) != 0)
            error = Errno("tcsetattr");
    }
    const std::string temp = path_ + ".new";
    if (error.empty()) {
        unlink(temp.c_str());
        if (symlink(name, temp.c_str()) != 0)
            error = Errno("cannot create the link " + temp);
        else if (rename(temp.c_str(), path_.c_str()) != 0)
            error = Errno("cannot create the link " + path_);
    }
    if (!error.empty()) {
        unlink(temp.c_str());
        if (slave >= 0)
            close(slave);
        close(master);
        return error;
    }
    CloseTerminal();
    master_ = master;
    slave_ = slave;
    slave_name_ = name;
    if (realtime_)
        input_.Attach(master_, slave_);
    return {};
}

std::string SerialLink::Open() {
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        return path_ + " exists and is not a symbolic link";
    return CreateTerminal();
}

void SerialLink::CloseTerminal() {
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
    slave_ = master_ = -1;
}

void SerialLink::Close() {
    if (slave_name_.empty())
        return;
    char target[PATH_MAX];
    ssize_t n = readlink(path_.c_str(), target, sizeof target - 1);
    if (n >= 0) {
        target[n] = 0;
        if (slave_name_ == target)
            unlink(path_.c_str());
    }
    CloseTerminal();
}

bool SerialLink::SpeedMatches() const {
    // On Linux the master reports the line settings that the host made on the slave.
    termios t{};
    if (tcgetattr(master_, &t) != 0)
        return false;
    const speed_t want = SpeedOf(exchange_.module().Regs().baud_multiple);
    const speed_t in = cfgetispeed(&t);
    return cfgetospeed(&t) == want && (in == want || in == B0);
}

void SerialLink::Arm(Poller &poller) {
    slot_ = kNoSlot;
    if (master_ < 0)
        return;
    const auto now = Clock::now();
    if (now < quiet_until_) {
        poller.WakeAt(quiet_until_);
        return;
    }
    if (exchange_.ReleaseDue(LinkKind::Serial))
        poller.WakeAt(now);
    short events = POLLIN;
    if (realtime_ && !input_.Empty())
        poller.WakeAt(input_.NextDue(BytesPerSecond()));
    if (!output_.empty()) {
        if (now < settle_until_)
            poller.WakeAt(settle_until_);
        else if (realtime_ && now < NextSendDue())
            poller.WakeAt(NextSendDue());
        else if (Room() == 0)
            poller.WakeAt(now + kDrainCheck);
        else
            events |= POLLOUT;
    }
    slot_ = poller.Add(master_, events);
    if (scanner_.Partial())
        poller.WakeAt(last_byte_ + kFrameGap);
    if (download_.Active())
        poller.WakeAt(download_.last + kDownloadGap);
}

void SerialLink::Handle(const Poller &poller, Clock::time_point now) {
    if (master_ < 0)
        return;
    if (exchange_.ReleaseDue(LinkKind::Serial))
        Answer(exchange_.TakeReleased(now), now);
    const short events = poller.Events(slot_);
    if (events & POLLIN)
        ReadInput(now);
    else if (events & (POLLHUP | POLLERR))
        quiet_until_ = now + kHangupPause;
    if (master_ >= 0 && realtime_)
        DeliverInput(now);
    if (master_ >= 0 && (events & POLLOUT))
        WriteOutput(now);
    if (!output_.empty() && now - last_progress_ >= kUnreadLimit) {
        // Nobody reads the line: what a real module would have sent into the void is gone.
        output_.clear();
        output_offset_ = 0;
    }
    if (master_ >= 0 && scanner_.Partial() && now - last_byte_ >= kFrameGap &&
        (!realtime_ || input_.Empty())) {
        // The frame stopped half-way (its sender gave up): frames that begin inside it count.
        scanner_.SkipFrameStart();
        last_byte_ = now;
        TakeFrames(now);
    }
    if (download_.Active() && now - download_.last >= kDownloadGap) {
        std::fprintf(stderr, "vmodule: serial download abandoned after a pause\n");
        download_ = {};
    }
}

void SerialLink::ReadInput(Clock::time_point now) {
    if (realtime_) {
        if (!input_.Read(now))
            quiet_until_ = now + kHangupPause;
        return;
    }
    uint8_t buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0) {
        if (errno == EIO)
            quiet_until_ = now + kHangupPause;
        return;
    }
    if (n == 0)
        return;
    TakeBytes(std::span(buffer, static_cast<size_t>(n)), now);
}

void SerialLink::DeliverInput(Clock::time_point now) {
    input_.Deliver(now, BytesPerSecond(), delivered_);
    if (!delivered_.empty())
        TakeBytes(delivered_, now);
}

void SerialLink::TakeBytes(std::span<const uint8_t> bytes, Clock::time_point now) {
    if (!SpeedMatches()) {
        // At another speed the bytes would be garbage on a real line: nothing is understood.
        scanner_.Reset();
        return;
    }
    last_byte_ = now;
    scanner_.Feed(bytes);
    TakeFrames(now);
}

void SerialLink::TakeFrames(Clock::time_point now) {
    Packet packet;
    ParseStatus status;
    while (master_ >= 0 && scanner_.Next(packet, status))
        OnFrame(packet, status, now);
}

double SerialLink::BytesPerSecond() const {
    return exchange_.module().Regs().baud_multiple * 9600.0 / 11.0;
}

void SerialLink::OnFrame(const Packet &packet, ParseStatus status, Clock::time_point now) {
    if (download_.Active() && packet.address == exchange_.module().Address()) {
        if (packet.id != kCommand) {
            OnDownloadPacket(packet, status, now);
            return;
        }
        if (status == ParseStatus::Ok) {
            std::fprintf(stderr, "vmodule: serial download abandoned for a new command\n");
            download_ = {};
        }
    }
    Answer(exchange_.OnPacket(packet, status, LinkKind::Serial, now), now);
}

void SerialLink::Answer(const Reply &reply, Clock::time_point now) {
    if (reply.bytes.empty() && !reply.drop && reply.download == Transfer::None && !reply.silent)
        return;
    // A new command ends whatever the module was still sending. The host purged its input
    // before it sent the command, but an unfinished stream may have refilled the terminal
    // since. Without --realtime those bytes are dropped through our own slave descriptor, once
    // now and once more after a short settle time (the terminal moves bytes to the reading side
    // asynchronously), so that no stale data packet precedes the answer. As a real line, the
    // module sends packets whole: the packet under way still goes out before the answer, and
    // the host must skip it.
    if (!output_.empty()) {
        if (realtime_) {
            EndAtPacket();
        } else {
            output_.clear();
            output_offset_ = 0;
            tcflush(slave_, TCIFLUSH);
            settle_until_ = now + kSettle;
        }
    }
    Send(reply);
    if (reply.download != Transfer::None) {
        download_ = {};
        download_.kind = reply.download;
        download_.buffer = reply.download_buffer;
        download_.limit = reply.download_size;
        download_.last = now;
    }
}

void SerialLink::EndAtPacket() {
    // Frames lie back to back in a reply: header 2, address 4, identifier 1, length 2, body.
    constexpr size_t kFrameHead = 9;
    Chunk &chunk = output_.front();
    const std::vector<uint8_t> &bytes = chunk.bytes;
    size_t end = output_offset_; // not a frame (noise before an answer): stop at the byte
    for (size_t at = 0; output_offset_ > 0 && at + kFrameHead <= bytes.size();) {
        if (bytes[at] != 0xEF || bytes[at + 1] != 0x01)
            break;
        const size_t next = at + kFrameHead + (size_t{bytes[at + 7]} << 8 | bytes[at + 8]);
        if (next > output_offset_) {
            end = std::min(next, bytes.size());
            break;
        }
        at = next;
    }
    output_.resize(1);
    chunk.bytes.resize(end);
    if (output_offset_ == chunk.bytes.size()) {
        output_.clear();
        output_offset_ = 0;
    }
}

void SerialLink::OnDownloadPacket(const Packet &packet, ParseStatus status, Clock::time_point now) {
    download_.last = now;
    if (status != ParseStatus::Ok) {
        if (download_.intact)
            download_.bad_code = 0xF2; // checksum error while burning
        download_.intact = false;
    } else if (packet.id != kData && packet.id != kLastData) {
        if (download_.intact)
            download_.bad_code = code::kBurnPacketId;
        download_.intact = false;
    }
    download_.Append(packet.payload);
    if (packet.id != kLastData)
        return;
    Download done = std::move(download_);
    download_ = {};
    bool intact = done.intact;
    if (done.Overlong() && done.kind != Transfer::Firmware) {
        std::fprintf(stderr, "vmodule: serial download longer than %zu bytes dropped\n",
                     done.limit);
        intact = false;
    }
    Send(exchange_.OnDownloadEnd(done.kind, done.buffer, done.data, intact, done.bad_code,
                                 LinkKind::Serial));
}

void SerialLink::Send(const Reply &reply) {
    if (reply.drop) {
        Hangup();
        return;
    }
    if (!reply.bytes.empty())
        Queue(reply.bytes);
}

void SerialLink::Queue(std::vector<uint8_t> bytes) {
    const double bytes_per_second = BytesPerSecond();
    const auto now = Clock::now();
    if (output_.empty()) {
        last_progress_ = now;
        // A new answer starts its schedule now, or when the line is free of the last one.
        const Clock::time_point free_at =
            out_rate_ > 0 ? out_start_ + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(out_sent_ / out_rate_))
                          : now;
        out_start_ = std::max(now, free_at);
        out_sent_ = 0;
        out_rate_ = bytes_per_second;
    }
    output_.push_back({std::move(bytes), bytes_per_second});
}

Clock::time_point SerialLink::NextSendDue() const {
    // The next slice may go once its last byte is due on the schedule.
    if (output_.empty() || out_rate_ <= 0)
        return Clock::time_point::min();
    const Chunk &chunk = output_.front();
    const double slice = std::chrono::duration<double>(kPaceSlice).count();
    const size_t left = chunk.bytes.size() - output_offset_;
    const size_t next = std::min(left, std::max<size_t>(1, static_cast<size_t>(out_rate_ * slice)));
    return out_start_ + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>((out_sent_ + next) / out_rate_));
}

size_t SerialLink::Room() const {
    // Nothing more goes out while a command of the host waits to be read: it ends the stream.
    int waiting = 0;
    if (ioctl(master_, FIONREAD, &waiting) == 0 && waiting > 0)
        return 0;
    int queued = 0;
    if (ioctl(slave_, FIONREAD, &queued) != 0 || queued < 0)
        queued = 0;
    return static_cast<size_t>(queued) >= kMaxAhead ? 0 : kMaxAhead - static_cast<size_t>(queued);
}

void SerialLink::WriteOutput(Clock::time_point now) {
    if (now < settle_until_)
        return;
    if (settle_until_ != Clock::time_point{}) {
        tcflush(slave_, TCIFLUSH);
        settle_until_ = {};
    }
    while (!output_.empty()) {
        Chunk &chunk = output_.front();
        const size_t room = Room();
        if (room == 0)
            return;
        size_t want = std::min(chunk.bytes.size() - output_offset_, room);
        if (realtime_) {
            if (chunk.bytes_per_second != out_rate_) {
                // The baud register changed: the schedule starts again at the new rate.
                out_start_ = now;
                out_sent_ = 0;
                out_rate_ = chunk.bytes_per_second;
            }
            // Every byte that is due on the schedule from the start of this busy stretch.
            const double elapsed = std::chrono::duration<double>(now - out_start_).count();
            const size_t due = static_cast<size_t>(elapsed * out_rate_);
            if (due <= out_sent_)
                return;
            want = std::min(want, due - out_sent_);
        }
        ssize_t n = write(master_, chunk.bytes.data() + output_offset_, want);
        if (n <= 0)
            return; // full (EAGAIN) or no reader: try again when the terminal is writable
        output_offset_ += static_cast<size_t>(n);
        out_sent_ += static_cast<size_t>(n);
        last_progress_ = now;
        if (output_offset_ == chunk.bytes.size()) {
            output_.pop_front();
            output_offset_ = 0;
        }
    }
}

void SerialLink::Hangup() {
    // The cable is pulled: the host's open terminal hangs up, and the path leads to a new one.
    std::fprintf(stderr, "vmodule: serial link dropped\n");
    output_.clear();
    output_offset_ = 0;
    scanner_.Reset();
    download_ = {};
    input_.Clear();
    std::string error = CreateTerminal();
    if (!error.empty()) {
        // No new terminal: hang up all the same; the path stays on the old one.
        std::fprintf(stderr, "vmodule: cannot recreate the serial link: %s\n", error.c_str());
        CloseTerminal();
    }
}

} // namespace vmodule
