#include "stop_request.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
int noticeEnds[2] = {-1, -1}; // read end, write end

void OnSignal(int) {
    stopRequested = 1;
    if (noticeEnds[1] >= 0) {
        const int saved = errno; // write() may change it under the interrupted code
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(noticeEnds[1], &byte, 1);
        errno = saved;
    }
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

} // namespace cli
