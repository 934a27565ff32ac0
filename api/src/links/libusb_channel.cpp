/*
 * Finds the configured modules among the attached USB devices and carries single transfer attempts
 * to one of them through libusb. Counting, the port path lookup and opening each take a fresh
 * device list and run it through FindModules, so an index means the same module in all three as
 * long as the attached devices stay the same. Opening reads the endpoints, opens the device,
 * claims interface 0 and hands the handle to a LibusbChannel. That channel makes one attempt per
 * call and leaves retries to its caller; once libusb reports the device gone, it refuses further
 * transfers.
 */
#include "links/libusb_channel.h"

#include "core/last_error.h"
#include "links/libusb_context.h"
#include "links/libusb_endpoints.h"
#include "links/usb_control_block.h"

#include "links/usb_ids.h"
#include <VantorAPIEx.h>

#include <libusb.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

namespace vantor {

namespace {

constexpr int kInterfaceNumber = 0;
// Vendor request, host to device, addressed to the device.
constexpr uint8_t kControlRequestType = static_cast<uint8_t>(LIBUSB_REQUEST_TYPE_VENDOR) |
                                        static_cast<uint8_t>(LIBUSB_RECIPIENT_DEVICE) |
                                        static_cast<uint8_t>(LIBUSB_ENDPOINT_OUT);
static_assert(kControlRequestType == 0x40);
constexpr uint8_t kControlRequest = 0x01;
// A control step is a real round trip to the module, so it gets at least this long.
constexpr int kMinControlTimeoutMs = 200;
constexpr unsigned kWriteTimeoutMs = 1000;
// Limit for one attempt. UsbBulkRead makes up to 12, so a module that stays silent can hold a
// caller for about 96 seconds.
constexpr unsigned kReadTimeoutMs = 8000;
// The same limit that block_io.cpp checks, so a length accepted there is not refused here. It also
// keeps the casts to int in range.
constexpr size_t kMaxBulkLength = 65536;

// The system error behind a libusb error code, for PSGetLastSystemError.
int SystemErrorOf(int libusbError) {
    // Codes without a case of their own, such as LIBUSB_ERROR_IO, end up as EIO.
    switch (libusbError) {
    case LIBUSB_ERROR_ACCESS: return EACCES;
    case LIBUSB_ERROR_BUSY: return EBUSY;
    case LIBUSB_ERROR_NO_DEVICE: return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND: return ENOENT;
    case LIBUSB_ERROR_NO_MEM: return ENOMEM;
    case LIBUSB_ERROR_TIMEOUT: return ETIMEDOUT;
    case LIBUSB_ERROR_PIPE: return EPIPE;
    default: return EIO;
    }
}

// The node libusb opens for the device: what the udev rule or a chmod has to reach.
std::string NodePath(libusb_device *device) {
    char path[32];
    // Bus 1, device 5 gives /dev/bus/usb/001/005. Both numbers are single bytes, so the text is 20
    // characters at most and fits the buffer.
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return path;
}

// Owns an opened handle whose interface 0 is already claimed. alive_ only ever goes from true to
// false: a module that is plugged in again needs a new channel.
class LibusbChannel final : public BlockChannel {
  public:
    LibusbChannel(libusb_device_handle *handle, BulkEndpoints endpoints, std::string portPath)
        : handle_(handle), endpoints_(endpoints), portPath_(std::move(portPath)) {}
    ~LibusbChannel() override {
        // The release has to come before the close, while the handle is still valid; it is also
        // what lets libusb rebind a kernel driver it had detached.
        libusb_release_interface(handle_, kInterfaceNumber);
        libusb_close(handle_);
    }
    LibusbChannel(const LibusbChannel &) = delete;
    LibusbChannel &operator=(const LibusbChannel &) = delete;

    int controlStep(int flag, uint32_t length, int waitMs) override {
        if (!alive_)
            return PS_ERR_ARGUMENT;
        UsbControlBlock block = BuildUsbControlBlock(flag, length);
        // A waitMs of 50 becomes 200, and 500 stays 500. The lower bound also keeps 0 away from
        // libusb, which takes a timeout of 0 as no limit.
        const unsigned timeout = static_cast<unsigned>(std::max(waitMs, kMinControlTimeoutMs));
        const int rc =
            libusb_control_transfer(handle_, kControlRequestType, kControlRequest, 0, 0,
                                    block.data(), static_cast<uint16_t>(block.size()), timeout);
        note(rc);
        // On success libusb returns the number of bytes sent, otherwise a negative code, so this
        // one comparison rejects errors and short transfers alike.
        return rc == static_cast<int>(block.size()) ? PS_OK : PS_ERR_ARGUMENT;
    }

    bool writeOnce(const uint8_t *data, size_t length) override {
        if (!alive_ || data == nullptr || length == 0 || length > kMaxBulkLength)
            return false;
        int transferred = 0;
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
        const int rc =
            libusb_bulk_transfer(handle_, endpoints_.out, const_cast<uint8_t *>(data),
                                 static_cast<int>(length), &transferred, kWriteTimeoutMs);
        note(rc);
        // A stalled endpoint refuses every transfer until its halt is cleared. This attempt still
        // counts as failed; clearing the halt gives the next one a chance.
        if (rc == LIBUSB_ERROR_PIPE)
            libusb_clear_halt(handle_, endpoints_.out);
        return rc == LIBUSB_SUCCESS && transferred == static_cast<int>(length);
    }

    bool readOnce(uint8_t *data, size_t length, size_t *received) override {
        if (received != nullptr)
            *received = 0;
        if (!alive_ || data == nullptr || received == nullptr || length == 0 ||
            length > kMaxBulkLength)
            return false;
        int transferred = 0;
        const int rc = libusb_bulk_transfer(handle_, endpoints_.in, data, static_cast<int>(length),
                                            &transferred, kReadTimeoutMs);
        note(rc);
        if (rc == LIBUSB_ERROR_PIPE)
            libusb_clear_halt(handle_, endpoints_.in);
        // Fewer bytes than asked for, even none, are a success here as long as libusb reports no
        // error; UsbBulkReadWhole is where a short count becomes a failure.
        if (rc != LIBUSB_SUCCESS)
            return false;
        *received = static_cast<size_t>(std::clamp(transferred, 0, static_cast<int>(length)));
        return true;
    }

    bool alive() const override { return alive_; }

    std::string portPath() const override { return portPath_; }

  private:
    void note(int rc) {
        // The alive_ test records the unplugging once. Timeouts and stalls leave the channel
        // alive, so they can be retried.
        if (rc == LIBUSB_ERROR_NO_DEVICE && alive_) {
            SetLastError("USB module at " + portPath_ + " (unplugged)", ENODEV);
            alive_ = false;
        }
    }

    libusb_device_handle *handle_;
    BulkEndpoints endpoints_;
    std::string portPath_;
    bool alive_ = true;
};

// The process's device list, freed with the list's references on every way out.
class DeviceList {
  public:
    // A null context gives an empty list. Passing it on would make libusb use its default context
    // instead of the shared one.
    explicit DeviceList(libusb_context *context) {
        if (context == nullptr)
            return;
        const ssize_t count = libusb_get_device_list(context, &list_);
        if (count < 0)
            list_ = nullptr;
        else
            size_ = static_cast<size_t>(count);
    }
    ~DeviceList() {
        // The 1 also drops the list's reference on each device, so pointers taken from the list
        // end with it. An opened handle holds its own reference, which is why a channel can
        // outlive the list.
        if (list_ != nullptr)
            libusb_free_device_list(list_, 1);
    }
    DeviceList(const DeviceList &) = delete;
    DeviceList &operator=(const DeviceList &) = delete;

    size_t size() const { return size_; }
    libusb_device *operator[](size_t i) const { return list_[i]; }

  private:
    libusb_device **list_ = nullptr;
    size_t size_ = 0;
};

// "bus-port.port...", the name the kernel gives the device in /sys/bus/usb/devices.
std::string PortPathText(const UsbDeviceSummary &device) {
    // Bus 1 with ports 1 and 4 becomes "1-1.4".
    std::string text = std::to_string(device.bus) + "-";
    for (size_t i = 0; i < device.portPath.size(); ++i)
        text += (i ? "." : "") + std::to_string(device.portPath[i]);
    return text;
}

UsbDeviceSummary Summarise(libusb_device *device) {
    UsbDeviceSummary summary;
    libusb_device_descriptor descriptor{};
    // When the descriptor cannot be read, the id keeps its default value and the device still gets
    // a summary, as FindModules needs one for every list entry.
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS)
        summary.id = UsbId{descriptor.idVendor, descriptor.idProduct};
    summary.bus = libusb_get_bus_number(device);
    uint8_t ports[8] = {};
    // A negative result is an error and 0 means a root hub; both leave the port path empty.
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth > 0)
        summary.portPath.assign(ports, ports + depth);
    return summary;
}

// Positions in `list` of the configured modules, in counting order.
std::vector<size_t> FindModules(const DeviceList &list) {
    const std::vector<UsbId> ids = ConfiguredUsbIds();
    if (ids.empty())
        return {};
    std::vector<UsbDeviceSummary> devices;
    devices.reserve(list.size());
    // Nothing may be skipped here: OrderedModules returns positions in `devices`, and callers use
    // them as positions in `list`.
    for (size_t i = 0; i < list.size(); ++i)
        devices.push_back(Summarise(list[i]));
    return OrderedModules(devices, ids);
}

// Looks at alternate setting 0 alone, the one in force after an interface is claimed. The
// endpoints are copied out by value, so they stay valid after the descriptor is freed at the
// single exit below the loop.
std::optional<BulkEndpoints> EndpointsOfInterface0(libusb_device *device) {
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS)
        return std::nullopt;
    std::optional<BulkEndpoints> endpoints;
    for (int i = 0; i < config->bNumInterfaces && !endpoints; ++i) {
        const libusb_interface &interface = config->interface[i];
        if (interface.num_altsetting > 0 &&
            interface.altsetting[0].bInterfaceNumber == kInterfaceNumber)
            endpoints = FindBulkEndpoints(interface.altsetting[0]);
    }
    libusb_free_config_descriptor(config);
    return endpoints;
}

} // namespace

int CountLibusbModules() {
    // Tested before the context is requested, so libusb is not started when no ids are configured.
    if (ConfiguredUsbIds().empty())
        return 0;
    const DeviceList list(SharedLibusbContext());
    const size_t count = FindModules(list).size();
    return static_cast<int>(std::min<size_t>(count, INT_MAX));
}

std::string LibusbModulePortPath(int index) {
    if (index < 0 || ConfiguredUsbIds().empty())
        return {};
    const DeviceList list(SharedLibusbContext());
    const std::vector<size_t> modules = FindModules(list);
    if (static_cast<size_t>(index) >= modules.size())
        return {};
    // `modules` holds positions in the list, hence the double lookup: with modules {4, 2}, index 1
    // is list entry 2.
    return PortPathText(Summarise(list[modules[static_cast<size_t>(index)]]));
}

std::unique_ptr<BlockChannel> OpenLibusbModule(int index) {
    const auto notFound = [index] {
        SetLastError("find USB module " + std::to_string(index) + " (counted from 0)", ENODEV);
        return nullptr;
    };
    if (index < 0 || ConfiguredUsbIds().empty())
        return notFound();
    const DeviceList list(SharedLibusbContext());
    const std::vector<size_t> modules = FindModules(list);
    if (static_cast<size_t>(index) >= modules.size())
        return notFound();
    libusb_device *device = list[modules[static_cast<size_t>(index)]];

    // Descriptors can be read without opening the device, so one lacking the bulk pair is turned
    // away before a handle exists.
    const std::optional<BulkEndpoints> endpoints = EndpointsOfInterface0(device);
    if (!endpoints) {
        SetLastError("read the bulk endpoints of USB module " + NodePath(device), ENXIO);
        return nullptr;
    }
    libusb_device_handle *handle = nullptr;
    // Permission denied here is the node's mode: the udev rule gives the seat's user access.
    if (const int rc = libusb_open(device, &handle); rc != LIBUSB_SUCCESS) {
        SetLastError("open USB module " + NodePath(device), SystemErrorOf(rc));
        return nullptr;
    }
    // A kernel driver bound to the interface is set aside while we hold it and rebound on release.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // Busy here: another program (or another link of ours) has claimed the interface.
    if (const int rc = libusb_claim_interface(handle, kInterfaceNumber); rc != LIBUSB_SUCCESS) {
        SetLastError("claim USB module " + NodePath(device) +
                         (rc == LIBUSB_ERROR_BUSY ? " (held by another process or link)" : ""),
                     SystemErrorOf(rc));
        // No channel owns the handle yet, so this path has to close it itself.
        libusb_close(handle);
        return nullptr;
    }
    // From here the channel's destructor releases the interface and closes the handle.
    return std::make_unique<LibusbChannel>(handle, *endpoints, PortPathText(Summarise(device)));
}

} // namespace vantor
