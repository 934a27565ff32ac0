/*
 * Initialises one libusb context on the first request, hands the same pointer to later callers and
 * ends it when static objects are destroyed.
 */
#include "links/libusb_context.h"

namespace vantor {

namespace {

class ContextHolder {
  public:
    ContextHolder() {
        // Null records the failure and keeps the destructor from calling libusb_exit. The holder
        // is built once, so initialisation is not tried again.
        if (libusb_init(&context_) != LIBUSB_SUCCESS)
            context_ = nullptr;
    }
    ~ContextHolder() {
        if (context_ != nullptr)
            libusb_exit(context_);
    }
    ContextHolder(const ContextHolder &) = delete;
    ContextHolder &operator=(const ContextHolder &) = delete;

    libusb_context *get() const { return context_; }

  private:
    libusb_context *context_ = nullptr;
};

} // namespace

libusb_context *SharedLibusbContext() {
    static ContextHolder holder; // initialised once, even with concurrent first calls
    return holder.get();
}

} // namespace vantor
