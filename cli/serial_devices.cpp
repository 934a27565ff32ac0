/*
 * Builds the device list in two passes over the folder tree below root. The first collects tty
 * names and drops those with nothing behind them; the second follows the by-id links and attaches
 * each to the device it resolves to. The second pass needs the first one's list, and sorting comes
 * last because a directory is read in no fixed order.
 */
#include "serial_devices.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

bool StartsWith(const std::string &text, const char *prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsCharacterDevice(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// A ttyS name answers when it opens as a terminal and the kernel knows a UART type behind it.
bool UartPresent(const std::string &path) {
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the program's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios settings{};
    serial_struct serial{};
    const bool present = ::tcgetattr(fd, &settings) == 0 &&
                         ::ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}

std::vector<std::string> Names(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    // A folder that cannot be opened counts as empty, so a machine without by-id links still gets
    // its list.
    if (dir == nullptr)
        return names;
    while (dirent *entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

} // namespace

std::vector<SerialDevice> ListSerialDevices(const std::string &root) {
    std::vector<SerialDevice> devices;
    for (const std::string &name : Names(root)) {
        const std::string path = root + "/" + name;
        const bool usb = StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM");
        // The order of the tests matters: UartPresent opens the port, so it runs only for ttyS
        // names that are character devices. USB names are accepted without being opened.
        if ((usb && IsCharacterDevice(path)) ||
            (StartsWith(name, "ttyS") && IsCharacterDevice(path) && UartPresent(path)))
            devices.push_back({path, ""});
    }
    const std::string byId = root + "/serial/by-id";
    for (const std::string &name : Names(byId)) {
        char target[PATH_MAX];
        const std::string link = byId + "/" + name;
        // A link whose target is gone is left out.
        if (::realpath(link.c_str(), target) == nullptr)
            continue;
        // Both sides are resolved, since root itself may lead through a symbolic link.
        auto it = std::find_if(devices.begin(), devices.end(), [&](const SerialDevice &d) {
            char device[PATH_MAX];
            return ::realpath(d.path.c_str(), device) != nullptr && std::string(device) == target;
        });
        if (it != devices.end())
            it->stable = link;
        else if (IsCharacterDevice(target))
            devices.push_back({target, link});
    }
    // This is text order, so ttyUSB10 comes before ttyUSB2.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice &a, const SerialDevice &b) { return a.path < b.path; });
    return devices;
}

} // namespace cli
