// Arbitrary text in the library's configuration variables VANTOR_USB_IDS,
// VANTOR_UDISK_VENDORS and VANTOR_COM<n>, and arbitrary INQUIRY data. A list is refused whole
// or understood entry by entry, so that writing it out again gives back the same list; the
// environment reads give exactly what the parser gives; a port path is the variable's text.
#include "links/termios_port.h"
#include "links/udisk_vendors.h"
#include "links/usb_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// glibc's setenv keeps every value it replaces (a caller may still hold it), which millions of
// runs turn into gigabytes. Each variable lives in a buffer of the target's own instead, handed
// to putenv, which stores the pointer itself.
void SetVariable(const std::string &name, const std::string &value) {
    static std::map<std::string, std::vector<char>> buffers;
    std::vector<char> &buffer = buffers[name];
    const std::string entry = name + "=" + value;
    if (buffer.size() < entry.size() + 1)
        buffer.assign(std::max<size_t>(entry.size() + 1, 8192), 0);
    std::memcpy(buffer.data(), entry.c_str(), entry.size() + 1);
    if (::putenv(buffer.data()) != 0)
        std::abort();
}

void CheckUsbIds(const std::string &text) {
    const auto ids = vantor::ParseUsbIds(text);
    SetVariable("VANTOR_USB_IDS", text);
    if (vantor::ConfiguredUsbIds() != ids.value_or(std::vector<vantor::UsbId>{}))
        std::abort();
    if (!ids)
        return;
    if (ids->empty())
        std::abort();
    std::string written;
    for (const vantor::UsbId &id : *ids) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "%s%04x:%04X", written.empty() ? "" : ",", id.vendor,
                      id.product);
        written += entry;
        if (!vantor::UsbIdListed(*ids, id))
            std::abort();
    }
    if (vantor::ParseUsbIds(written) != ids)
        std::abort();
}

void CheckVendors(const std::string &text) {
    const auto vendors = vantor::ParseUdiskVendors(text);
    SetVariable("VANTOR_UDISK_VENDORS", text);
    if (vantor::ConfiguredUdiskVendors() != vendors.value_or(std::vector<std::string>{}))
        std::abort();
    if (!vendors)
        return;
    std::string written;
    for (const std::string &vendor : *vendors) {
        if (vendor.empty() || vendor.size() > 8 || vendor.front() == ' ' || vendor.back() == ' ')
            std::abort();
        written += (written.empty() ? "" : ",") + vendor;
    }
    if (vantor::ParseUdiskVendors(written) != vendors)
        std::abort();
}

void CheckPort(int port, const std::string &text) {
    const std::string name = "VANTOR_COM" + std::to_string(port);
    SetVariable(name, text);
    const std::string path = vantor::SerialPathOfPort(port);
    if (path != (text.empty() ? "/dev/ttyUSB" + std::to_string(port - 1) : text))
        std::abort();
    ::unsetenv(name.c_str());
}

void CheckInquiry(const uint8_t *data, size_t size) {
    const auto vendor = vantor::InquiryVendor(data, size);
    if (!vendor)
        return;
    if (size < 16 || vendor->size() > 8)
        std::abort();
    for (char c : *vendor)
        if (c < 0x20 || c > 0x7E)
            std::abort();
    if (!vendor->empty() && !vantor::InquiryNamesVendor(data, size, {*vendor}))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // An environment value ends at the first NUL byte.
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    text = text.substr(0, text.find('\0'));
    CheckUsbIds(text);
    CheckVendors(text);
    CheckPort(1 + data[0] % 32, text);
    CheckInquiry(data, size);
    return 0;
}
