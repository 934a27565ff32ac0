#include "transfers/cancel.h"

#include "core/library_state.h"

namespace vantor {

static_assert(std::atomic<bool>::is_always_lock_free, "PSCancel must be async-signal-safe");

void RequestCancel(Link &link) noexcept {
    link.cancelRequested.store(true);
    if (link.block)
        link.block->interrupt();
}

TransferScope::TransferScope(Link &link) : link_(link) {
    link_.inTransfer = true;
    if (link_.block)
        link_.block->armInterrupt(true);
}

TransferScope::~TransferScope() {
    if (link_.block)
        link_.block->armInterrupt(false);
    link_.inTransfer = false;
    link_.cancelRequested.store(false);
}

int TransferScope::finish(int result) const {
    if (result < 0 && CancelRequested(link_))
        return kCanceled;
    return result;
}

} // namespace vantor

using namespace vantor;

int PSCancel(DeviceHandle handle) {
    Link *link = LinkOf(handle);
    if (link == nullptr)
        return PS_ERR_ARGUMENT;
    RequestCancel(*link);
    return PS_OK;
}
