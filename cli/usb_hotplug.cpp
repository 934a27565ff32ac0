/*
 * Turns libusb's device arrivals and departures into a queue that the caller drains from its own
 * poll loop. The constructor opens a context and registers one callback. A loop round then adds
 * the descriptors, shortens its wait and calls Handle(), inside which the callback fills events_.
 * If set-up fails, registered_ stays false, and the object adds no descriptors, leaves the wait as
 * it is and returns no events.
 */
#include "usb_hotplug.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

constexpr int kMaxPortDepth = 7; // USB allows 7 tiers below the root hub
constexpr int kMsPerSecond = 1000;
constexpr int kUsPerMs = 1000;

// Bus 1 with ports {1, 3} gives "1-1.3". With no ports, or a negative error code as depth, the
// loop is skipped and the bus number stands alone.
std::string PortOf(libusb_device *device) {
    uint8_t ports[kMaxPortDepth];
    const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
    std::string path = std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < depth; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

} // namespace

UsbHotplugWatch::UsbHotplugWatch() {
    if (libusb_init(&context_) != LIBUSB_SUCCESS) {
        context_ = nullptr;
        reason_ = "libusb could not start";
        return;
    }
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
        reason_ = "libusb has no hot-plug events here";
        return;
    }
    // No enumerate flag is passed, so devices already plugged in are not reported. The callback
    // keeps this as a raw pointer, so the destructor must deregister it.
    libusb_hotplug_callback_handle handle = 0;
    const int r = libusb_hotplug_register_callback(
        context_,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                          LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY,
        [](libusb_context *c, libusb_device *d, libusb_hotplug_event e, void *self) {
            return OnEvent(c, d, e, self);
        },
        this, &handle);
    if (r != LIBUSB_SUCCESS) {
        reason_ = std::string("libusb refused the hot-plug callback: ") + libusb_error_name(r);
        return;
    }
    handle_ = handle;
    registered_ = true;
}

UsbHotplugWatch::~UsbHotplugWatch() {
    if (context_ == nullptr)
        return;
    if (registered_)
        libusb_hotplug_deregister_callback(context_, handle_);
    libusb_exit(context_);
}

int UsbHotplugWatch::OnEvent(libusb_context *, libusb_device *device, int event, void *self) {
    UsbHotplugEvent seen;
    seen.arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
    seen.port = PortOf(device);
    libusb_device_descriptor descriptor{};
    // libusb answers from its cached descriptor, so this works for a departed device too; on
    // failure both ids stay 0.
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS) {
        seen.vendor = descriptor.idVendor;
        seen.product = descriptor.idProduct;
    }
    static_cast<UsbHotplugWatch *>(self)->events_.push_back(std::move(seen));
    return 0; // stay registered
}

void UsbHotplugWatch::AddPollFds(std::vector<pollfd> &fds) const {
    if (!registered_)
        return;
    const libusb_pollfd **list = libusb_get_pollfds(context_);
    if (list == nullptr)
        return;
    for (const libusb_pollfd **p = list; *p != nullptr; ++p)
        fds.push_back({(*p)->fd, (*p)->events, 0});
    libusb_free_pollfds(list);
}

int UsbHotplugWatch::TimeoutMs(int wantedMs) const {
    if (!registered_ || libusb_pollfds_handle_timeouts(context_) != 0)
        return wantedMs;
    timeval next{};
    if (libusb_get_next_timeout(context_, &next) != 1)
        return wantedMs;
    // Rounds up, so poll does not wake before the timeout is due: 1500 µs gives (1500 + 999) /
    // 1000 = 2 ms.
    const long nextMs = next.tv_sec * kMsPerSecond + (next.tv_usec + kUsPerMs - 1) / kUsPerMs;
    return wantedMs < 0 ? static_cast<int>(nextMs)
                        : static_cast<int>(std::min<long>(wantedMs, nextMs));
}

std::vector<UsbHotplugEvent> UsbHotplugWatch::Handle() {
    if (registered_) {
        // A zero timeval makes libusb return at once instead of blocking.
        timeval none{};
        libusb_handle_events_timeout_completed(context_, &none, nullptr);
    }
    std::vector<UsbHotplugEvent> out;
    // The swap leaves events_ empty, so each event is handed out once.
    out.swap(events_);
    return out;
}

} // namespace cli
