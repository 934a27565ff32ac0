#include "poller.h"

#include <algorithm>
#include <ctime>

namespace vmodule {

void Poller::Wait() {
    using namespace std::chrono;
    // ppoll waits to the nanosecond: paced output and input are due at fractions of a
    // millisecond, and rounding every wait up to whole milliseconds would slow the line.
    nanoseconds timeout = seconds(1);
    if (wake_ != Clock::time_point::max())
        timeout = std::clamp<nanoseconds>(duration_cast<nanoseconds>(wake_ - Clock::now()),
                                          nanoseconds(0), seconds(1));
    timespec ts{static_cast<time_t>(timeout.count() / 1000000000),
                static_cast<long>(timeout.count() % 1000000000)};
    for (pollfd &p : fds_)
        p.revents = 0;
    ppoll(fds_.data(), fds_.size(), &ts, nullptr);
}

} // namespace vmodule
