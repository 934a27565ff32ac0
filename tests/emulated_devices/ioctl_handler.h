// Answers the ioctls on one emulated device node. umockdev calls handle() on its own thread for
// every ioctl the process (or a child started with the emulation's environment) issues on the
// node; the caller stays blocked until the request is completed.
#pragma once

#include <umockdev.h>

#include <cstddef>
#include <cstdint>

namespace emulated {

class IoctlHandler {
  public:
    IoctlHandler();
    virtual ~IoctlHandler();
    IoctlHandler(const IoctlHandler &) = delete;
    IoctlHandler &operator=(const IoctlHandler &) = delete;

    UMockdevIoctlBase *base() const { return base_; }

  protected:
    // Completes the request with umockdev_ioctl_client_complete and returns true, or returns
    // false to leave the request to umockdev.
    virtual bool handle(UMockdevIoctlClient *client) = 0;
    // The process that held the node has closed it or ended.
    virtual void clientVanished(UMockdevIoctlClient *) {}

  private:
    static gboolean OnIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self);
    static void OnVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self);

    UMockdevIoctlBase *base_;
};

// The memory the ioctl argument points at (length bytes), or nullptr. The result is owned by
// the caller (g_object_unref).
UMockdevIoctlData *ResolveArgument(UMockdevIoctlClient *client, size_t length);

// The argument's own value (for requests that pass a pointer as the value).
uint64_t ArgumentValue(UMockdevIoctlClient *client);

} // namespace emulated
