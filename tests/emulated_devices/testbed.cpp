/*
 * Wraps a umockdev testbed that the whole process shares: Process() makes it on first use and
 * EndProcess() drops it. Devices are added from a text description and announced with a uevent,
 * and an ioctl handler is attached to a device node separately. GLib errors are freed here and
 * reach callers as a bool, an empty string or a message.
 */
#include "testbed.h"

#include <cstdlib>

namespace emulated {

namespace {

// Takes over the GLib string and frees it after copying; null gives an empty string.
std::string TakeString(gchar *text) {
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

} // namespace

Testbed::Testbed() : testbed_(umockdev_testbed_new()) {}

namespace {
Testbed *processTestbed = nullptr;
} // namespace

Testbed &Testbed::Process() {
    // Kept until EndProcess: libusb's context and the preload outlive every test.
    if (processTestbed == nullptr)
        processTestbed = new Testbed;
    return *processTestbed;
}

// References obtained from Process() end here, so devices that hold one must be gone before this
// call.
void Testbed::EndProcess() {
    if (processTestbed == nullptr)
        return;
    g_object_unref(processTestbed->testbed_);
    delete processTestbed;
    processTestbed = nullptr;
}

bool Testbed::active() const {
    return umockdev_in_mock_environment();
}

std::string Testbed::inactiveReason() const {
    const char *preload = std::getenv("LD_PRELOAD");
    return std::string("umockdev's preload library is not active (LD_PRELOAD=") +
           (preload != nullptr ? preload : "") + "); run under umockdev-wrapper or with " +
           "LD_PRELOAD=libumockdev-preload.so.0";
}

// Returns the new device's sysfs path, or an empty string on failure; `error` may be null.
std::string Testbed::addDevice(const std::string &description, std::string *error) {
    GError *failure = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, description.c_str(), &failure)) {
        if (error != nullptr)
            *error = failure != nullptr ? failure->message : "unknown error";
        if (failure != nullptr)
            g_error_free(failure);
        return {};
    }
    // The path comes from the first "P: " line, without those three characters: "P: /devices/x"
    // gives "/sys/devices/x".
    const size_t start = description.find("P: ");
    const size_t end = description.find('\n', start);
    std::string sysPath = "/sys" + description.substr(start + 3, end - start - 3);
    // Sent once the device exists, so a listener that reacts to the event can find it.
    umockdev_testbed_uevent(testbed_, sysPath.c_str(), "add");
    return sysPath;
}

void Testbed::removeDevice(const std::string &sysPath) {
    // The event goes out while the sysfs entry is still there; the entry is deleted afterwards.
    umockdev_testbed_uevent(testbed_, sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, sysPath.c_str());
}

bool Testbed::attach(const std::string &devnode, IoctlHandler &handler) {
    GError *failure = nullptr;
    const bool ok =
        umockdev_testbed_attach_ioctl(testbed_, devnode.c_str(), handler.base(), &failure);
    if (failure != nullptr)
        g_error_free(failure);
    return ok;
}

void Testbed::detach(const std::string &devnode) {
    GError *failure = nullptr;
    // A failure is freed and not reported, so a caller's cleanup goes on.
    umockdev_testbed_detach_ioctl(testbed_, devnode.c_str(), &failure);
    if (failure != nullptr)
        g_error_free(failure);
}

std::string Testbed::root() const {
    return TakeString(umockdev_testbed_get_root_dir(testbed_));
}

} // namespace emulated
