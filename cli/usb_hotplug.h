// USB hot-plug events for test --watch, from a libusb context of the watch's own: libusb's
// descriptors join the watch's one wait (beside the fixtures' pipes and the stop notice), and
// Handle() lets libusb deliver what is ready without waiting, on the caller's thread, where the
// callback collects the events. No thread of the watch's own, no lock, no timed polling.
#pragma once

#include <cstdint>
#include <poll.h>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device;

namespace cli {

struct UsbHotplugEvent {
    bool arrived = false; // else it left
    std::string port;     // "1-1.3": bus, then the ports from the root hub
    uint16_t vendor = 0, product = 0;
};

class UsbHotplugWatch {
  public:
    // Opens the context and registers for every device's arrival and departure; active() is
    // false where libusb has no hot-plug support here (then the caller polls).
    UsbHotplugWatch();
    ~UsbHotplugWatch();
    UsbHotplugWatch(const UsbHotplugWatch &) = delete;
    UsbHotplugWatch &operator=(const UsbHotplugWatch &) = delete;

    bool active() const { return registered_; }
    // Why it is not active.
    const std::string &reason() const { return reason_; }

    // Appends libusb's descriptors to a poll set.
    void AddPollFds(std::vector<pollfd> &fds) const;
    // The wait limit, shortened to libusb's next timeout where its descriptors do not carry
    // its timeouts themselves (-1: no limit).
    int TimeoutMs(int wantedMs) const;
    // Handles what libusb has ready without waiting; the events since the last call.
    std::vector<UsbHotplugEvent> Handle();

  private:
    static int OnEvent(libusb_context *context, libusb_device *device, int event, void *self);

    libusb_context *context_ = nullptr;
    int handle_ = 0;
    bool registered_ = false;
    std::string reason_;
    std::vector<UsbHotplugEvent> events_;
};

} // namespace cli
