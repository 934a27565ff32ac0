// Finds UDisk modules among the SCSI generic nodes /dev/sg0 to /dev/sg255.
#pragma once

#include <string>
#include <vector>

namespace vantor {

inline constexpr int kSgNodeCount = 256;

// An open file descriptor, closed when the owner goes.
class SgDeviceFd {
  public:
    SgDeviceFd() = default;
    explicit SgDeviceFd(int fd) : fd_(fd) {}
    ~SgDeviceFd();
    SgDeviceFd(SgDeviceFd &&other) noexcept : fd_(other.release()) {}
    SgDeviceFd &operator=(SgDeviceFd &&other) noexcept;
    SgDeviceFd(const SgDeviceFd &) = delete;
    SgDeviceFd &operator=(const SgDeviceFd &) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

// Opens `path` read-write without blocking on the open and keeps it when it is a SCSI generic
// character device whose INQUIRY names one of `vendors`; an invalid descriptor otherwise.
// The node is opened read-write because the vendor command needs it, so a module that is
// counted can also be opened. When the open itself fails, *openError (if given) gets its errno.
SgDeviceFd ProbeSgNode(const std::string &path, const std::vector<std::string> &vendors,
                       int *openError = nullptr);

// The paths prefix0 .. prefix255 in number order ("/dev/sg" gives /dev/sg0 ...).
std::vector<std::string> SgNodePaths(const std::string &prefix);

} // namespace vantor
