// A USB device node as the kernel's usbfs presents it to libusb: capabilities, interface
// claims, URBs submitted, completed after a chosen delay, reaped, discarded on time-out, halts
// cleared. What each URB does is left to the subclass.
#pragma once

#include "ioctl_handler.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <vector>

namespace emulated {

// What the device does with one URB.
struct UrbAnswer {
    int status = 0;                     // URB status: 0, -EPIPE for a stall, ...
    std::vector<uint8_t> data;          // IN: the bytes delivered
    size_t accepted = 0;                // OUT: the bytes taken
    std::chrono::milliseconds delay{0}; // time until the URB completes
    int submitErrno = 0;                // the submit itself fails with this errno
    bool unplugAfter = false;           // the device is gone once this URB is reaped
};

class UsbfsDevice : public IoctlHandler {
  public:
    // From now on every request on the node fails with ENODEV, as on an unplugged device.
    void unplug() { gone_ = true; }
    bool unplugged() const { return gone_; }
    // Requests seen on the node so far (any kind).
    int requests() const { return requests_; }
    // URBs the host cancelled before they completed (a libusb time-out).
    int discarded() const { return discarded_; }

  protected:
    virtual UrbAnswer onControl(const uint8_t *setup, const uint8_t *data, size_t length) = 0;
    virtual UrbAnswer onBulkOut(uint8_t endpoint, const uint8_t *data, size_t length) = 0;
    virtual UrbAnswer onBulkIn(uint8_t endpoint, size_t length) = 0;
    virtual void onClearHalt(uint8_t endpoint) = 0;
    virtual void onClaim(unsigned interface) = 0;

  private:
    struct Pending {
        UMockdevIoctlData *urb = nullptr;
        UMockdevIoctlData *buffer = nullptr;
        uint64_t address = 0;
        UMockdevIoctlClient *client = nullptr;
        std::chrono::steady_clock::time_point ready;
        int status = 0;
        int actual = 0;
        bool unplugAfter = false;
    };

    bool handle(UMockdevIoctlClient *client) override;
    void clientVanished(UMockdevIoctlClient *client) override;

    void submit(UMockdevIoctlClient *client);
    void reap(UMockdevIoctlClient *client);
    void discard(UMockdevIoctlClient *client);
    void answerUint(UMockdevIoctlClient *client, unsigned *value, bool write);
    static void release(Pending &pending);

    // Interface 0's claim, as usbfs keeps it per open file: another opener gets EBUSY.
    bool claim(UMockdevIoctlClient *client, bool exceptUsbfs);

    std::list<Pending> pending_;                // only touched on umockdev's thread
    UMockdevIoctlClient *claimOwner_ = nullptr; // likewise
    std::atomic<bool> gone_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> discarded_{0};
};

} // namespace emulated
