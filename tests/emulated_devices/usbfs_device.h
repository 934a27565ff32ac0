// A USB device node as the kernel's usbfs presents it to libusb: capabilities, interface
// claims, URBs submitted, completed after a chosen delay, reaped, discarded on time-out, halts
// cleared. What each URB does is left to the subclass, and it is asked on a thread of this
// device's own: umockdev's one ioctl thread serves every emulated node of the process, and a
// URB whose answer waits for a virtual module would hold up every other device meanwhile, where
// devices on a real bus answer side by side.
#pragma once

#include "ioctl_handler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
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
    UsbfsDevice();
    ~UsbfsDevice() override;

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
    // Ends the thread that asks the subclass; URBs still waiting for it fail with ENODEV. The
    // subclass calls this before its own members go.
    void stopAnswering();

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
    void answer(Pending p); // on the answering thread
    void answerLoop();
    void reap(UMockdevIoctlClient *client);
    void discard(UMockdevIoctlClient *client);
    void answerUint(UMockdevIoctlClient *client, unsigned *value, bool write);
    static void release(Pending &pending);

    // Interface 0's claim, as usbfs keeps it per open file: another opener gets EBUSY.
    bool claim(UMockdevIoctlClient *client, bool exceptUsbfs);

    std::mutex pendingMutex_;
    std::list<Pending> pending_; // submitted and answered, not yet reaped

    // URBs submitted and not yet answered, oldest first; the answering thread takes them one
    // at a time, so the subclass sees a node's URBs in the order they were submitted.
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<Pending> toAnswer_;
    UMockdevIoctlClient *answering_ = nullptr; // the client of the URB being answered
    bool answeringVanished_ = false;           // that client went away meanwhile
    bool stopping_ = false;
    std::thread answerer_;

    UMockdevIoctlClient *claimOwner_ = nullptr; // only touched on umockdev's thread
    std::atomic<bool> gone_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> discarded_{0};
};

} // namespace emulated
