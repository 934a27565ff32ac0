/*
 * Finds UDisk modules among the SCSI generic nodes and moves blocks to and from one of them with
 * SG commands. Counting, opening and the port path lookup walk the same node list and count the
 * nodes that ProbeSgNode accepts, so they agree on what an index means. Opening passes the probed
 * descriptor to Hold, which locks it and makes it blocking before an SgChannel takes it over. The
 * channel makes one attempt per call and refuses further ones once the device is reported gone.
 */
#include "links/sg_channel.h"

#include "links/sg_port_path.h"

#include "core/last_error.h"
#include "links/sg_commands.h"
#include "links/sg_io.h"
#include "links/sg_probe.h"
#include "links/udisk_vendors.h"

#include <VantorAPIEx.h>

#include <cerrno>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>

namespace vantor {

namespace {

constexpr const char *kSgPrefix = "/dev/sg";
constexpr unsigned kTransferTimeoutMs = 8000;
constexpr size_t kMaxBlockLength = 65536;

class SgChannel final : public BlockChannel {
  public:
    SgChannel(SgDeviceFd fd, std::string node) : fd_(std::move(fd)), node_(std::move(node)) {}
    // Unlocking explicitly frees the module even if a forked child still holds a copy of the
    // descriptor, which would otherwise keep the lock alive.
    ~SgChannel() override { flock(fd_.get(), LOCK_UN); }

    // UDisk modules take frames without an announcing control step.
    int controlStep(int, uint32_t, int) override { return alive_ ? PS_OK : PS_ERR_ARGUMENT; }

    bool writeOnce(const uint8_t *data, size_t length) override {
        if (!alive_ || data == nullptr || length == 0 || length > kMaxBlockLength)
            return false;
        const auto outcome =
            transfer(UdiskDirection::Write, SG_DXFER_TO_DEV, const_cast<uint8_t *>(data), length);
        // A command that went through but moved fewer bytes counts as a failed attempt.
        return outcome.ok && outcome.transferred == length;
    }

    bool readOnce(uint8_t *data, size_t length, size_t *received) override {
        if (received != nullptr)
            *received = 0;
        if (!alive_ || data == nullptr || received == nullptr || length == 0 ||
            length > kMaxBlockLength)
            return false;
        const auto outcome = transfer(UdiskDirection::Read, SG_DXFER_FROM_DEV, data, length);
        // Unlike a write, a short read succeeds and reports its count; the caller decides whether
        // that is enough.
        if (!outcome.ok)
            return false;
        *received = outcome.transferred;
        return true;
    }

    bool alive() const override { return alive_; }
    std::string portPath() const override { return SgNodePortPath(node_); }

  private:
    // For a write the kernel only reads `data`.
    SgOutcome transfer(UdiskDirection direction, int dxferDirection, uint8_t *data, size_t length) {
        const auto cdb = BuildUdiskTransferCdb(direction, static_cast<uint32_t>(length));
        const SgOutcome outcome = RunSgCommand(fd_.get(), cdb.data(), cdb.size(), dxferDirection,
                                               data, length, kTransferTimeoutMs);
        // Records the unplugging once. Other failures leave alive_ set, so the caller may try
        // again.
        if (outcome.deviceGone && alive_) {
            SetLastError("UDisk module " + node_ + " (unplugged)", ENODEV);
            alive_ = false;
        }
        return outcome;
    }

    SgDeviceFd fd_;
    std::string node_;
    bool alive_ = true;
};

// Takes the probed node for good: exclusive lock (another handle on it makes the open fail)
// and blocking I/O from here on.
std::unique_ptr<BlockChannel> Hold(SgDeviceFd fd, const std::string &node) {
    // flock ties the lock to the open file, so a second open of the node conflicts even within
    // this process. LOCK_NB makes that an immediate error instead of a wait, reported as EBUSY.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        SetLastError("lock " + node + " (held by another process or link)",
                     errno == EWOULDBLOCK ? EBUSY : errno);
        return nullptr;
    }
    const int flags = fcntl(fd.get(), F_GETFL);
    // Clears just the non-blocking flag and keeps the other status flags.
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        SetLastError("set blocking I/O on " + node, errno);
        return nullptr; // closing the descriptor drops the lock
    }
    return std::make_unique<SgChannel>(std::move(fd), node);
}

// False for 0, so a node that opened without error is not taken for a refused one.
bool IsRefusal(int openError) {
    return openError == EACCES || openError == EPERM;
}

// A node this user may not open cannot be asked what it is: when the module is not found,
// such a node is named, since the module may well be behind it.
void NoteMissing(int index, const std::string &refusedNode) {
    if (!refusedNode.empty())
        SetLastError("open " + refusedNode + " (a UDisk module may be there)", EACCES);
    else
        SetLastError("find UDisk module " + std::to_string(index) + " (counted from 0)", ENODEV);
}

} // namespace

// Opens each node merely to see whether permission is refused, and closes it again at once. The
// first refused node is enough for the message; nodes that fail for other reasons are passed over.
// With no vendors configured no node is tried, and the plain "find" message is recorded.
void NoteSgModuleMissing(int index) {
    std::string refusedNode;
    if (!ConfiguredUdiskVendors().empty()) {
        for (const std::string &path : SgNodePaths(kSgPrefix)) {
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd >= 0) {
                close(fd);
            } else if (IsRefusal(errno)) {
                refusedNode = path;
                break;
            }
        }
    }
    NoteMissing(index, refusedNode);
}

int CountSgModulesIn(const std::string &prefix, const std::vector<std::string> &vendors) {
    if (vendors.empty())
        return 0;
    int count = 0;
    for (const std::string &path : SgNodePaths(prefix)) {
        if (ProbeSgNode(path, vendors).valid())
            ++count;
    }
    return count;
}

// Returns nullptr without recording an error when the index is negative or no vendors are given.
// Nodes that fail the probe take up no position: if sg0 is an ordinary disk and sg1 and sg2 are
// modules, listed in that order, index 1 opens sg2.
std::unique_ptr<BlockChannel> OpenSgModuleIn(const std::string &prefix,
                                             const std::vector<std::string> &vendors, int index) {
    if (index < 0 || vendors.empty())
        return nullptr;
    int position = 0;
    std::string refusedNode;
    for (const std::string &path : SgNodePaths(prefix)) {
        int openError = 0;
        SgDeviceFd fd = ProbeSgNode(path, vendors, &openError);
        // Remembered but not counted: a refused node matters only if the walk ends without
        // reaching the index.
        if (IsRefusal(openError) && refusedNode.empty())
            refusedNode = path;
        if (!fd.valid())
            continue;
        // The result of Hold is final, even when it is nullptr. Going on after a failed lock would
        // hand out a different module under the same index.
        if (position == index)
            return Hold(std::move(fd), path);
        ++position;
    }
    NoteMissing(index, refusedNode);
    return nullptr;
}

// Counts as OpenSgModuleIn does but takes no lock, so it does not claim the module.
std::string SgModulePortPath(int index) {
    const std::vector<std::string> vendors = ConfiguredUdiskVendors();
    if (index < 0 || vendors.empty())
        return {};
    int position = 0;
    for (const std::string &path : SgNodePaths(kSgPrefix)) {
        if (!ProbeSgNode(path, vendors).valid())
            continue;
        if (position == index)
            return SgNodePortPath(path);
        ++position;
    }
    return {};
}

// The vendor list is requested again at each call, here and in OpenSgModule, so a change in it can
// shift the indexes between the two.
int CountSgModules() {
    return CountSgModulesIn(kSgPrefix, ConfiguredUdiskVendors());
}

std::unique_ptr<BlockChannel> OpenSgModule(int index) {
    return OpenSgModuleIn(kSgPrefix, ConfiguredUdiskVendors(), index);
}

} // namespace vantor
