#include "links/sg_port_path.h"

#include <climits>
#include <cstdlib>

namespace vantor {

namespace {

constexpr const char *kSgClass = "/sys/class/scsi_generic/";

bool Digits(const std::string &text, size_t begin, size_t end) {
    if (begin >= end)
        return false;
    for (size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// "1-1.4": digits, '-', then digit groups joined by '.'.
bool UsbDeviceName(const std::string &name) {
    const size_t dash = name.find('-');
    if (dash == std::string::npos || !Digits(name, 0, dash))
        return false;
    size_t start = dash + 1;
    for (;;) {
        const size_t dot = name.find('.', start);
        const size_t end = dot == std::string::npos ? name.size() : dot;
        if (!Digits(name, start, end))
            return false;
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

} // namespace

std::string UsbPortOfDevicePath(const std::string &resolved) {
    std::string found;
    size_t start = 0;
    while (start <= resolved.size()) {
        size_t end = resolved.find('/', start);
        if (end == std::string::npos)
            end = resolved.size();
        const std::string part = resolved.substr(start, end - start);
        if (UsbDeviceName(part))
            found = part;
        start = end + 1;
    }
    return found;
}

std::string SgNodePortPath(const std::string &node) {
    const size_t slash = node.rfind('/');
    const std::string name = slash == std::string::npos ? node : node.substr(slash + 1);
    if (name.empty())
        return {};
    char resolved[PATH_MAX];
    if (realpath((kSgClass + name + "/device").c_str(), resolved) == nullptr)
        return {};
    return UsbPortOfDevicePath(resolved);
}

} // namespace vantor
