// Cancel reaching into a running transfer: the handle a worker's operation talks through is
// attached while the operation runs, and Cancel ends that handle's transfer (PSCancel) so the
// worker sees its stop at the next packet instead of after the whole stream.
#pragma once

#include <VantorAPIEx.h>

#include <mutex>

namespace pb {

class TransferCancel {
  public:
    // Ends the transfer on the attached handle, if any; any thread.
    void cancel();

    // Attaches a handle for as long as it lives; it must go before the link closes, so that a
    // Cancel never reaches a closed handle.
    class Attached {
      public:
        Attached(TransferCancel &owner, DeviceHandle handle);
        ~Attached();
        Attached(const Attached &) = delete;
        Attached &operator=(const Attached &) = delete;

      private:
        TransferCancel &owner_;
    };

  private:
    std::mutex mutex_;
    DeviceHandle handle_ = nullptr;
};

} // namespace pb
