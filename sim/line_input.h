// The host's side of a real serial line, for --realtime: the host's bytes go into an output
// queue of 4096 bytes that drains into the module at the line's rate, and the host may write
// again only once fewer than 256 bytes are left (the pseudo-terminal's slave is stopped with
// tcflow in between), as a tty driver reports room late. A pseudo-terminal alone would take
// about 17 KB at once and report room after every read.
//
// The master runs in packet mode, so that a flush of the host's output queue (tcflush on the
// slave) is seen: it empties this queue too, as it would a real port's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "poller.h"

namespace vmodule {

class LineInput {
  public:
    static constexpr size_t kQueue = 4096;
    static constexpr size_t kRoomBelow = 256;

    // Starts on a new terminal (packet mode is switched on for the master).
    void Attach(int master, int slave);
    // Forgets the queue and lets the host write again.
    void Clear();

    // Reads what the host has written (the queue may pass 4096 bytes when the host wrote faster
    // than the terminal could be stopped). False when the read failed with EIO (no host).
    bool Read(Clock::time_point now);
    // Moves the bytes due by `now` at bytes_per_second to `out`, on a schedule that runs from
    // the first byte of the current busy stretch, and reports room when the queue is low.
    void Deliver(Clock::time_point now, double bytes_per_second, std::vector<uint8_t> &out);
    // When the next byte is due; Clock::time_point::max() when the queue is empty.
    Clock::time_point NextDue(double bytes_per_second) const;
    bool Empty() const { return queue_.empty(); }

  private:
    void UpdateFlow();

    int master_ = -1, slave_ = -1;
    std::vector<uint8_t> queue_;
    size_t head_ = 0; // bytes of queue_ already delivered
    Clock::time_point busy_since_{};
    size_t delivered_in_stretch_ = 0;
    bool stopped_ = false;
};

} // namespace vmodule
