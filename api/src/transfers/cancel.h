// Ending a transfer from another thread (PSCancel): the request, the scope of a transfer that
// honours it, and the result a cancelled transfer returns.
//
// A request ends the stream or block transfer running on the handle before its next packet
// or block; a wait for the peer that the link can interrupt ends at once. A request that
// finds no transfer running holds until the call on the handle returns, so that a Cancel
// pressed between two calls of one operation ends the next transfer at its first packet but
// never reaches a later operation.
#pragma once

#include "links/link.h"

#include <VantorAPIEx.h>

namespace vantor {

constexpr int kCanceled = PS_ERR_CANCELED;

inline bool CancelRequested(const Link &link) {
    return link.cancelRequested.load();
}

// A transfer's wait or retry gives way to a request; a plain command's never does.
inline bool StopForRequest(const Link &link) {
    return link.inTransfer && CancelRequested(link);
}

// Sets the request and interrupts a wait of the link; async-signal-safe (a lock-free atomic
// store and the channel's interrupt()).
void RequestCancel(Link &link) noexcept;

// While a transfer runs: serial waits give way to a request, block channels honour
// interrupt(). On leaving, the request is cleared (the call returns).
class TransferScope {
  public:
    explicit TransferScope(Link &link);
    ~TransferScope();
    TransferScope(const TransferScope &) = delete;
    TransferScope &operator=(const TransferScope &) = delete;

    // The transfer's result: a failure of the link's own (a negative code) that a request
    // caused is reported as kCanceled; a transfer that ran to its end keeps its result even
    // when a request came late, and the module's own codes pass unchanged.
    int finish(int result) const;

  private:
    Link &link_;
};

} // namespace vantor
