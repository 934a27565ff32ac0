#include "links/sg_probe.h"

#include "links/sg_commands.h"
#include "links/sg_io.h"
#include "links/udisk_vendors.h"

#include <cerrno>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace vantor {

namespace {

constexpr int kMinSgVersion = 30000; // the sg driver that knows SG_IO
constexpr unsigned kInquiryTimeoutMs = 2000;

bool IsSgDevice(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    int version = 0;
    return ioctl(fd, SG_GET_VERSION_NUM, &version) == 0 && version >= kMinSgVersion;
}

} // namespace

SgDeviceFd::~SgDeviceFd() {
    if (fd_ >= 0)
        close(fd_);
}

SgDeviceFd &SgDeviceFd::operator=(SgDeviceFd &&other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.release();
    }
    return *this;
}

SgDeviceFd ProbeSgNode(const std::string &path, const std::vector<std::string> &vendors,
                       int *openError) {
    if (vendors.empty())
        return {};
    SgDeviceFd fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid() && openError != nullptr)
        *openError = errno;
    if (!fd.valid() || !IsSgDevice(fd.get()))
        return {};
    const std::array<uint8_t, 6> cdb = BuildInquiryCdb(kInquiryLength);
    std::array<uint8_t, kInquiryLength> inquiry{};
    const SgOutcome outcome = RunSgCommand(fd.get(), cdb.data(), cdb.size(), SG_DXFER_FROM_DEV,
                                           inquiry.data(), inquiry.size(), kInquiryTimeoutMs);
    if (!outcome.ok || !InquiryNamesVendor(inquiry.data(), outcome.transferred, vendors))
        return {};
    return fd;
}

std::vector<std::string> SgNodePaths(const std::string &prefix) {
    std::vector<std::string> paths;
    paths.reserve(kSgNodeCount);
    for (int n = 0; n < kSgNodeCount; ++n)
        paths.push_back(prefix + std::to_string(n));
    return paths;
}

} // namespace vantor
