#include "stop_request.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace cli {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
int noticeEnds[2] = {-1, -1}; // read end, write end

// Links open at once in one process (a station holds one per fixture).
constexpr int kCancelSlots = 16;
std::atomic<DeviceHandle> cancelTargets[kCancelSlots];
// Handlers running now; a slot is cleared, then its handle closed only once this is 0, so that
// no handler can still be using it (with sequentially consistent atomics a handler that starts
// after the clear finds the slot empty).
std::atomic<int> handlersRunning{0};

static_assert(std::atomic<DeviceHandle>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the signal handler uses lock-free atomics only");

void OnSignal(int) {
    const int saved = errno; // write() may change it under the interrupted code
    stopRequested = 1;
    if (noticeEnds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(noticeEnds[1], &byte, 1);
    }
    ++handlersRunning;
    for (std::atomic<DeviceHandle> &slot : cancelTargets)
        if (DeviceHandle handle = slot.load())
            PSCancel(handle);
    --handlersRunning;
    errno = saved;
}

} // namespace

void InstallStopHandlers() {
    // Not passed on to the fixtures' processes; a full pipe only means it is readable already.
    if (noticeEnds[0] < 0 && ::pipe2(noticeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        noticeEnds[0] = noticeEnds[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks for a stop between two module commands; SA_RESETHAND gives the next
    // one its default action, so that a second Ctrl+C or SIGTERM ends the program at once even
    // if a call should ever block.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
    return stopRequested != 0;
}

int StopNoticeFd() {
    return noticeEnds[0];
}

StopCancelsTransfers::StopCancelsTransfers(DeviceHandle handle) {
    for (int i = 0; i < kCancelSlots && handle != nullptr; ++i) {
        DeviceHandle empty = nullptr;
        if (cancelTargets[i].compare_exchange_strong(empty, handle)) {
            slot_ = i;
            return;
        }
    }
}

StopCancelsTransfers::~StopCancelsTransfers() {
    if (slot_ < 0)
        return;
    cancelTargets[slot_].store(nullptr);
    while (handlersRunning.load() != 0)
        std::this_thread::yield();
}

} // namespace cli
