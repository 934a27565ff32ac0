/*
 * Answers usbfs ioctls as the kernel would for one device. A submitted URB is queued in toAnswer_,
 * answered by the subclass's hooks on the device's own thread, then kept in pending_ until the
 * host reaps or discards it; the submit ioctl completes only once the hook has answered.
 * queueMutex_ guards the queue and the client being answered, pendingMutex_ the finished URBs.
 * Where both are held, queueMutex_ is taken first, and new code has to keep that order.
 */
#include "usbfs_device.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace emulated {

namespace {

// What a current kernel reports for a device on a host controller with scatter-gather (xHCI,
// EHCI): libusb then moves every bulk transfer as one URB.
constexpr unsigned kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                   USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                   USBDEVFS_CAP_BULK_SCATTER_GATHER;
// A control URB's buffer starts with the setup packet; the data stage follows it.
constexpr size_t kSetupSize = 8;

// Takes a positive errno for the ioctl itself, while a URB's status carries a negative one.
void Fail(UMockdevIoctlClient *client, int error) {
    umockdev_ioctl_client_complete(client, -1, error);
}

void Done(UMockdevIoctlClient *client) {
    umockdev_ioctl_client_complete(client, 0, 0);
}

} // namespace

bool UsbfsDevice::handle(UMockdevIoctlClient *client) {
    ++requests_;
    // Checked ahead of every request, so reaps fail too and URBs still pending can no longer be
    // collected.
    if (gone_) {
        Fail(client, ENODEV);
        return true;
    }
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    unsigned value = 0;
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        // USBDEVFS_CAP_REAP_AFTER_DISCONNECT is not in the set, in keeping with the refusal of
        // reaps once gone_ is set.
        value = kCapabilities;
        answerUint(client, &value, true);
        return true;
    case USBDEVFS_SUBMITURB: submit(client); return true;
    case USBDEVFS_REAPURBNDELAY:
    case USBDEVFS_REAPURB: reap(client); return true;
    case USBDEVFS_DISCARDURB: discard(client); return true;
    case USBDEVFS_CLEAR_HALT:
        answerUint(client, &value, false);
        onClearHalt(static_cast<uint8_t>(value));
        return true;
    case USBDEVFS_CLAIMINTERFACE:
        if (!claim(client, true)) {
            Fail(client, EBUSY);
            return true;
        }
        answerUint(client, &value, false);
        onClaim(value);
        return true;
    case USBDEVFS_DISCONNECT_CLAIM: {
        UMockdevIoctlData *claim = ResolveArgument(client, sizeof(usbdevfs_disconnect_claim));
        if (claim == nullptr) {
            Fail(client, EFAULT);
            return true;
        }
        usbdevfs_disconnect_claim request{};
        std::memcpy(&request, claim->data, sizeof request);
        g_object_unref(claim);
        // strcmp below needs a terminated string, and the client's memory may not hold one.
        request.driver[sizeof request.driver - 1] = '\0';
        // The name counts only together with the flag; with the flag and another driver's name,
        // the interface is still taken from another client.
        const bool exceptUsbfs = (request.flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) &&
                                 std::strcmp(request.driver, "usbfs") == 0;
        // The local variable claim hides the method, hence this->.
        if (!this->claim(client, exceptUsbfs)) {
            Fail(client, EBUSY);
            return true;
        }
        onClaim(request.interface);
        Done(client);
        return true;
    }
    case USBDEVFS_RELEASEINTERFACE:
        // A release by a client that does not hold the claim succeeds but leaves the owner in
        // place.
        if (claimOwner_ == client)
            claimOwner_ = nullptr;
        Done(client);
        return true;
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_RESET: Done(client); return true;
    case USBDEVFS_IOCTL:
    case USBDEVFS_GETDRIVER: Fail(client, ENODATA); return true; // no kernel driver bound
    default: Fail(client, ENOTTY); return true;
    }
}

// The kernel refuses a claim held by another usbfs file when asked to leave usbfs alone (or
// on a plain claim); a disconnect-claim without that flag takes the interface from it.
bool UsbfsDevice::claim(UMockdevIoctlClient *client, bool exceptUsbfs) {
    if (claimOwner_ != nullptr && claimOwner_ != client && exceptUsbfs)
        return false;
    claimOwner_ = client;
    return true;
}

// Completes the ioctl itself, on success and on failure, so a caller must not call Done or Fail
// after it.
void UsbfsDevice::answerUint(UMockdevIoctlClient *client, unsigned *value, bool write) {
    UMockdevIoctlData *data = ResolveArgument(client, sizeof *value);
    if (data == nullptr) {
        Fail(client, EFAULT);
        return;
    }
    if (write)
        std::memcpy(data->data, value, sizeof *value);
    else
        std::memcpy(value, data->data, sizeof *value);
    g_object_unref(data);
    Done(client);
}

UsbfsDevice::UsbfsDevice() {
    // The thread runs before the subclass is constructed, but calls no hook until a URB is queued.
    // A subclass must therefore attach its node only when its own members are ready.
    answerer_ = std::thread([this] { answerLoop(); });
}

UsbfsDevice::~UsbfsDevice() {
    stopAnswering();
}

void UsbfsDevice::stopAnswering() {
    {
        std::lock_guard lock(queueMutex_);
        // Lets a subclass destructor stop the thread first and the base destructor call this
        // again.
        if (!answerer_.joinable())
            return;
        stopping_ = true;
    }
    queued_.notify_all();
    // Joined without queueMutex_, which the thread needs in order to wake up and leave.
    answerer_.join();
    std::lock_guard lock(queueMutex_);
    // The thread leaves without emptying the queue, so the submits still in it are completed here;
    // their clients would otherwise wait for a reply.
    for (Pending &p : toAnswer_) {
        Fail(p.client, ENODEV);
        g_object_unref(p.client);
        release(p);
    }
    toAnswer_.clear();
}

// Takes the URB's memory on umockdev's thread and leaves the answer to the device's own thread,
// which completes the submit once the subclass has answered.
void UsbfsDevice::submit(UMockdevIoctlClient *client) {
    Pending p;
    p.urb = ResolveArgument(client, sizeof(usbdevfs_urb));
    if (p.urb == nullptr) {
        Fail(client, EFAULT);
        return;
    }
    // The URB's address in the client's memory is its identity: discard looks it up by this value.
    p.address = p.urb->client_addr;
    p.client = client;
    auto *urb = reinterpret_cast<usbdevfs_urb *>(p.urb->data);
    // A negative length counts as 0, and then no buffer is resolved and p.buffer stays null.
    const size_t length = static_cast<size_t>(std::max(urb->buffer_length, 0));
    if (length > 0) {
        GError *error = nullptr;
        p.buffer =
            umockdev_ioctl_data_resolve(p.urb, offsetof(usbdevfs_urb, buffer), length, &error);
        if (error != nullptr)
            g_error_free(error);
        if (p.buffer == nullptr) {
            release(p);
            Fail(client, EFAULT);
            return;
        }
    }
    {
        std::lock_guard lock(queueMutex_);
        // Checked under the same lock that sets stopping_, so no URB can enter the queue after
        // stopAnswering has emptied it.
        if (stopping_) {
            release(p);
            Fail(client, ENODEV);
            return;
        }
        // umockdev may let go of the client once this handler returns.
        g_object_ref(client);
        toAnswer_.push_back(p);
    }
    queued_.notify_one();
}

void UsbfsDevice::answerLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !toAnswer_.empty(); });
        if (stopping_)
            return;
        Pending p = toAnswer_.front();
        toAnswer_.pop_front();
        // Once off the queue the URB is out of clientVanished's sight; these two fields let it
        // report that this client has gone.
        answering_ = p.client;
        answeringVanished_ = false;
        // The hook may take long, and meanwhile submit and clientVanished need the lock.
        lock.unlock();
        answer(p);
        lock.lock();
        answering_ = nullptr;
    }
}

void UsbfsDevice::answer(Pending p) {
    auto *urb = reinterpret_cast<usbdevfs_urb *>(p.urb->data);
    const size_t length = static_cast<size_t>(std::max(urb->buffer_length, 0));
    const uint8_t *bytes = p.buffer != nullptr ? p.buffer->data : nullptr;
    const bool in = (urb->endpoint & 0x80) != 0;
    UrbAnswer answer;
    // For the 74-byte control block the buffer has 82 bytes: 8 of setup, then 74 passed on as
    // data. The length test also guarantees that bytes is not null.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && length >= kSetupSize)
        answer = onControl(bytes, bytes + kSetupSize, length - kSetupSize);
    else if (urb->type == USBDEVFS_URB_TYPE_BULK && in)
        answer = onBulkIn(urb->endpoint, length);
    else if (urb->type == USBDEVFS_URB_TYPE_BULK)
        answer = onBulkOut(urb->endpoint, bytes, length);
    else
        answer.submitErrno = EINVAL;
    if (answer.submitErrno == 0 && in && !answer.data.empty()) {
        const size_t room = urb->type == USBDEVFS_URB_TYPE_CONTROL ? length - kSetupSize : length;
        // Never copies more than the host's buffer holds: 100 bytes of answer to a 64-byte read
        // give 64.
        const size_t n = std::min(answer.data.size(), room);
        const size_t at = urb->type == USBDEVFS_URB_TYPE_CONTROL ? kSetupSize : 0;
        std::memcpy(p.buffer->data + at, answer.data.data(), n);
        answer.accepted = n;
    }
    p.status = answer.status;
    p.actual = answer.status == 0 ? static_cast<int>(answer.accepted) : 0;
    // A delay does not hold up the submit; it makes reap answer EAGAIN until this time has come.
    p.ready = std::chrono::steady_clock::now() + answer.delay;
    p.unplugAfter = answer.unplugAfter;
    // Completing only queues the reply on umockdev's thread, so it may be done under the lock
    // that tells whether the client is still there.
    std::lock_guard lock(queueMutex_);
    UMockdevIoctlClient *client = p.client;
    // For a client that has vanished there is no one to reply to, so the URB is only released.
    if (answeringVanished_ || answer.submitErrno != 0) {
        if (!answeringVanished_)
            Fail(client, answer.submitErrno);
        release(p);
    } else {
        std::lock_guard pendingLock(pendingMutex_);
        // Queued before the submit is completed, so a host that reaps right after the reply finds
        // the URB.
        pending_.push_back(p);
        Done(client);
    }
    // Gives back the reference that submit took.
    g_object_unref(client);
}

// Both reap requests end here and neither waits: with nothing ready the answer is EAGAIN. The
// first ready URB is taken, so a delayed one does not hold up those behind it.
void UsbfsDevice::reap(UMockdevIoctlClient *client) {
    std::lock_guard lock(pendingMutex_);
    const auto now = std::chrono::steady_clock::now();
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending &p) { return p.ready <= now; });
    if (it == pending_.end()) {
        Fail(client, EAGAIN);
        return;
    }
    auto *urb = reinterpret_cast<usbdevfs_urb *>(it->urb->data);
    urb->status = it->status;
    urb->actual_length = it->actual;
    // If this fails, the URB stays in pending_ for a later reap.
    UMockdevIoctlData *slot = ResolveArgument(client, sizeof(void *));
    if (slot == nullptr) {
        Fail(client, EFAULT);
        return;
    }
    // The host gets its own URB's address back, by which it recognises the transfer.
    umockdev_ioctl_data_set_ptr(slot, 0, it->urb);
    g_object_unref(slot);
    // Copied now, because erase() invalidates the iterator.
    const bool unplugNow = it->unplugAfter;
    release(*it);
    pending_.erase(it);
    Done(client);
    // Set only after this URB has been delivered, so the host sees its status first and ENODEV
    // from the next request on.
    if (unplugNow)
        gone_ = true;
}

void UsbfsDevice::discard(UMockdevIoctlClient *client) {
    const uint64_t address = ArgumentValue(client);
    std::lock_guard lock(pendingMutex_);
    const auto now = std::chrono::steady_clock::now();
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending &p) { return p.address == address; });
    // A URB that has already completed can no longer be cancelled.
    if (it == pending_.end() || it->ready <= now) {
        Fail(client, EINVAL);
        return;
    }
    ++discarded_;
    // A cancelled URB is not removed: it becomes ready at once and the next reaps can return it
    // with -ENOENT, as the kernel does.
    it->status = -ENOENT;
    it->actual = 0;
    it->ready = now;
    Done(client);
}

// Drops what a closed client left behind, in each stage a URB can be in: being answered, queued or
// finished.
void UsbfsDevice::clientVanished(UMockdevIoctlClient *client) {
    if (claimOwner_ == client)
        claimOwner_ = nullptr;
    std::lock_guard queueLock(queueMutex_);
    if (answering_ == client)
        answeringVanished_ = true;
    for (auto it = toAnswer_.begin(); it != toAnswer_.end();) {
        if (it->client == client) {
            // Queued entries still hold submit's reference to the client; those in pending_ below
            // do not, as answer() has already given it back.
            g_object_unref(it->client);
            release(*it);
            it = toAnswer_.erase(it);
        } else {
            ++it;
        }
    }
    std::lock_guard pendingLock(pendingMutex_);
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->client == client) {
            release(*it);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

// Frees the URB's memory but not the client reference, which the callers handle. The pointers are
// cleared, so a second call does nothing.
void UsbfsDevice::release(Pending &pending) {
    if (pending.buffer != nullptr)
        g_object_unref(pending.buffer);
    if (pending.urb != nullptr)
        g_object_unref(pending.urb);
    pending.buffer = pending.urb = nullptr;
}

} // namespace emulated
