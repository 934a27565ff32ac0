// One poll() over every descriptor of the module, with the earliest wake-up that any part asks
// for. Parts register their descriptors before each wait and look at the events afterwards.
#pragma once

#include <chrono>
#include <poll.h>
#include <vector>

namespace vmodule {

using Clock = std::chrono::steady_clock;

class Poller {
  public:
    // Returns the slot of the descriptor for Events().
    size_t Add(int fd, short events) {
        fds_.push_back({fd, events, 0});
        return fds_.size() - 1;
    }
    short Events(size_t slot) const { return slot < fds_.size() ? fds_[slot].revents : 0; }
    void WakeAt(Clock::time_point when) {
        if (when < wake_)
            wake_ = when;
    }
    // Waits for an event or the earliest wake-up (at most one second).
    void Wait();
    void Clear() {
        fds_.clear();
        wake_ = Clock::time_point::max();
    }

  private:
    std::vector<pollfd> fds_;
    Clock::time_point wake_ = Clock::time_point::max();
};

// A slot that Events() never reports on.
constexpr size_t kNoSlot = static_cast<size_t>(-1);

} // namespace vmodule
