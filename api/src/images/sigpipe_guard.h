// Keeps SIGPIPE from ending the process while the calling thread writes to a peer that may have
// gone away (xcb writes to the X server without MSG_NOSIGNAL).
#pragma once

#include <signal.h>

namespace vantor {

// Blocks SIGPIPE in the calling thread for the object's life. On destruction it discards a
// SIGPIPE that arose meanwhile (one that was pending before stays pending) and restores the
// thread's signal mask; the failed write itself reports EPIPE to its caller.
class SigpipeGuard {
  public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard &) = delete;
    SigpipeGuard &operator=(const SigpipeGuard &) = delete;

  private:
    sigset_t previousMask_;
    bool wasPending_ = false;
};

} // namespace vantor
