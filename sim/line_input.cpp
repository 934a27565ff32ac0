#include "line_input.h"

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vmodule {

void LineInput::Attach(int master, int slave) {
    master_ = master;
    slave_ = slave;
    int on = 1;
    ioctl(master_, TIOCPKT, &on);
    queue_.clear();
    head_ = 0;
    stopped_ = false;
}

void LineInput::Clear() {
    queue_.clear();
    head_ = 0;
    UpdateFlow();
}

bool LineInput::Read(Clock::time_point now) {
    // One status byte leads every packet-mode read. The terminal is read empty every time, so
    // that bytes the host wrote before the terminal could be stopped are counted here and not
    // left unseen in the terminal's buffers, where they would let the host write again early.
    uint8_t packet[kQueue + 1];
    ssize_t n = read(master_, packet, sizeof packet);
    if (n < 0)
        return errno != EIO;
    if (n == 0)
        return true;
    if (packet[0] != TIOCPKT_DATA) {
        // Every byte in the queue was read before the host's flush: a read after it returns
        // the flush status first. Bytes still in the terminal cannot be told from later ones.
        if (packet[0] & TIOCPKT_FLUSHWRITE)
            Clear();
        return true;
    }
    if (n == 1)
        return true;
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
        busy_since_ = now;
        delivered_in_stretch_ = 0;
    }
    queue_.insert(queue_.end(), packet + 1, packet + n);
    UpdateFlow();
    return true;
}

void LineInput::Deliver(Clock::time_point now, double bytes_per_second, std::vector<uint8_t> &out) {
    out.clear();
    if (head_ < queue_.size()) {
        const double seconds = std::chrono::duration<double>(now - busy_since_).count();
        const size_t due = static_cast<size_t>(seconds * bytes_per_second);
        size_t n = due > delivered_in_stretch_ ? due - delivered_in_stretch_ : 0;
        n = std::min(n, queue_.size() - head_);
        out.assign(queue_.begin() + static_cast<long>(head_),
                   queue_.begin() + static_cast<long>(head_ + n));
        head_ += n;
        delivered_in_stretch_ += n;
        if (head_ == queue_.size()) {
            queue_.clear();
            head_ = 0;
        } else if (head_ >= kQueue) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(head_));
            head_ = 0;
        }
    }
    UpdateFlow();
}

Clock::time_point LineInput::NextDue(double bytes_per_second) const {
    if (head_ == queue_.size() || bytes_per_second <= 0)
        return Clock::time_point::max();
    const double at = static_cast<double>(delivered_in_stretch_ + 1) / bytes_per_second;
    return busy_since_ +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at));
}

void LineInput::UpdateFlow() {
    if (slave_ < 0)
        return;
    // The host's queue is what this side holds and what still sits in the terminal.
    int in_terminal = 0;
    if (ioctl(master_, FIONREAD, &in_terminal) != 0 || in_terminal < 0)
        in_terminal = 0;
    const size_t queued = queue_.size() - head_ + static_cast<size_t>(in_terminal);
    if (!stopped_ && queued >= kQueue) {
        tcflow(slave_, TCOOFF);
        stopped_ = true;
    } else if (stopped_ && queued < kRoomBelow) {
        tcflow(slave_, TCOON);
        stopped_ = false;
    }
}

} // namespace vmodule
