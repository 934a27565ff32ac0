#include "poller.h"

#include <algorithm>

namespace vmodule {

void Poller::Wait() {
    using namespace std::chrono;
    int timeout = 1000;
    if (wake_ != Clock::time_point::max()) {
        auto left = duration_cast<milliseconds>(wake_ - Clock::now()).count() + 1;
        timeout = static_cast<int>(std::clamp<long long>(left, 0, 1000));
    }
    for (pollfd &p : fds_)
        p.revents = 0;
    poll(fds_.data(), fds_.size(), timeout);
}

} // namespace vmodule
