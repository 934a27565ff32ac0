/*
 * Holds SIGPIPE back in the calling thread from construction to destruction, consuming one raised
 * in between only if none was pending at the start.
 */
#include "images/sigpipe_guard.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>

namespace vantor {
namespace {

sigset_t OnlySigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

} // namespace

SigpipeGuard::SigpipeGuard() {
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    sigset_t block = OnlySigpipe();
    pthread_sigmask(SIG_BLOCK, &block, &previousMask_);
}

SigpipeGuard::~SigpipeGuard() {
    if (!wasPending_) {
        sigset_t set = OnlySigpipe();
        const timespec now{0, 0};
        // The zero timeout makes this a poll: EAGAIN ends the loop when nothing is pending.
        while (sigtimedwait(&set, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    // Unblocking comes last, because a SIGPIPE still pending here would be delivered at once.
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

} // namespace vantor
