#include "transfer_cancel.h"

namespace pb {

void TransferCancel::cancel() {
    std::lock_guard lock(mutex_);
    if (handle_ != nullptr)
        PSCancel(handle_);
}

TransferCancel::Attached::Attached(TransferCancel &owner, DeviceHandle handle) : owner_(owner) {
    std::lock_guard lock(owner_.mutex_);
    owner_.handle_ = handle;
}

TransferCancel::Attached::~Attached() {
    std::lock_guard lock(owner_.mutex_);
    owner_.handle_ = nullptr;
}

} // namespace pb
