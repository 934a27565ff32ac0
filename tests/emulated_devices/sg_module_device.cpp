/*
 * Emulates a SCSI generic disk on a umockdev testbed by answering the ioctls made on its node. The
 * constructor connects to the virtual module, describes the device to the testbed and attaches to
 * the node; from then on handle receives each request and passes SG_IO to sgIo. INQUIRY is
 * answered here, while the transfer command carries data to or from the module through peer_.
 * Tests arm faults beforehand and read back the recorded command blocks, frames and protocol
 * problems, all shared with sgIo under mutex_.
 */
#include "sg_module_device.h"

#include <scsi/sg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace emulated {

namespace {

constexpr int kSgVersion = 30536;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kTransfer = 0xEF;
constexpr uint8_t kCheckCondition = 0x02;
constexpr unsigned short kNoConnect = 0x01;
constexpr size_t kSenseLength = 18;

std::string SlotPath(Testbed &testbed, int number) {
    return testbed.root() + "/dev/sg" + std::to_string(number);
}

// Follows the client's pointer stored at `offset` in the parent structure and gives `length` bytes
// of what it points to. A zero length or a failed resolve gives null, so callers check before use
// and hand the result to Unref.
UMockdevIoctlData *Resolve(UMockdevIoctlData *parent, size_t offset, size_t length) {
    if (length == 0)
        return nullptr;
    GError *error = nullptr;
    UMockdevIoctlData *data = umockdev_ioctl_data_resolve(parent, offset, length, &error);
    if (error != nullptr)
        g_error_free(error);
    return data;
}

void Unref(UMockdevIoctlData *data) {
    if (data != nullptr)
        g_object_unref(data);
}

// Fixed-format sense data: the given key, additional sense code and qualifier.
void PutSense(sg_io_hdr_t &header, UMockdevIoctlData *sense, uint8_t key, uint8_t asc,
              uint8_t ascq) {
    if (sense == nullptr)
        return;
    uint8_t bytes[kSenseLength] = {0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, ascq};
    // The sense data is cut to the client's buffer and sb_len_wr tells how much arrived: a client
    // offering 8 bytes gets 8 of the 18. Byte 7 holds 10, the number of bytes that follow the
    // first 8.
    const size_t n = std::min<size_t>(kSenseLength, static_cast<size_t>(sense->data_len));
    std::memcpy(sense->data, bytes, n);
    header.sb_len_wr = static_cast<unsigned char>(n);
}

} // namespace

// Puts a link to /dev/null in each of the slots sg0 to sg255 that has no entry. lstat looks at the
// link itself, so slots already filled and nodes of live devices are left alone and the call can
// be repeated.
void FillSgSlots(Testbed &testbed) {
    std::error_code ignored;
    std::filesystem::create_directories(testbed.root() + "/dev", ignored);
    for (int n = 0; n < 256; ++n) {
        const std::string path = SlotPath(testbed, n);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 && ::symlink("/dev/null", path.c_str()) != 0)
            std::perror(path.c_str());
    }
}

// On failure addError_ says why and sysPath_ stays or becomes empty, which makes remove do
// nothing. The module is connected first, so a bad socket leaves the testbed and the placeholder
// untouched.
SgModuleDevice::SgModuleDevice(Testbed &testbed, const SgModuleLayout &layout,
                               const std::string &moduleSocket)
    : testbed_(testbed), layout_(layout), devnode_("/dev/sg" + std::to_string(layout.number)) {
    if (!moduleSocket.empty() && !peer_.connect(moduleSocket)) {
        addError_ = "no virtual module listens on " + moduleSocket;
        return;
    }
    ::unlink(SlotPath(testbed_, layout_.number).c_str()); // the placeholder, if any
    const std::string name = "sg" + std::to_string(layout_.number);
    const std::string host = std::to_string(6 + layout_.number);
    std::string text;
    // The USB devices from the root hub's port down to the storage device, then its interface.
    std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1";
    // Adds one path element for each hub level, each with the port chain up to that level. For
    // ports "1.2" the first pass finds the dot at 1 and adds "/1-1"; the second finds none, adds
    // "/1-1.2" and ends the loop.
    for (size_t dot = 0; dot != std::string::npos;) {
        dot = layout_.ports.find('.', dot == 0 ? 0 : dot + 1);
        usb += "/1-" + layout_.ports.substr(0, dot);
    }
    usb += "/1-" + layout_.ports + ":1.0";
    text += "P: " + usb + "/host" + host + "/target" + host + ":0:0/" + host +
            ":0:0:0/scsi_generic/" + name + "\n";
    // As in sysfs, the generic node's "device" leads to its SCSI device, below the USB one.
    text += "L: device=../../../" + host + ":0:0:0\n";
    text += "N: " + name + "\n";
    text += "E: DEVNAME=" + devnode_ + "\n";
    text += "E: SUBSYSTEM=scsi_generic\n";
    // 21 is the major number of Linux SCSI generic nodes, and the minor is the node's number.
    text += "A: dev=21:" + std::to_string(layout_.number) + "\n";
    sysPath_ = testbed_.addDevice(text, &addError_);
    // A device that cannot be attached is taken out again, so no node stays behind that nobody
    // answers for.
    if (!sysPath_.empty() && !testbed_.attach(devnode_, *this)) {
        addError_ = "cannot attach to " + devnode_;
        testbed_.removeDevice(sysPath_);
        sysPath_.clear();
    }
}

SgModuleDevice::~SgModuleDevice() {
    remove();
}

// May be called more than once: clearing sysPath_ turns a later call, such as the destructor's,
// into a no-op. The placeholders are refilled last, because FillSgSlots skips a slot whose node is
// still there.
void SgModuleDevice::remove() {
    if (sysPath_.empty())
        return;
    unplug();
    testbed_.detach(devnode_);
    testbed_.removeDevice(sysPath_);
    sysPath_.clear();
    FillSgSlots(testbed_);
}

// Arms `fault` for the next `count` data-in transfers of at least minLength bytes. Shorter ones
// pass normally and do not use up the count: with a minLength of 100, a 64-byte read is still
// answered.
void SgModuleDevice::failDataIn(SgFault fault, int count, size_t minLength) {
    std::lock_guard lock(mutex_);
    faultMinLength_ = minLength;
    fault_ = fault;
    faultCount_ = count;
}

void SgModuleDevice::failDataOut(int count) {
    std::lock_guard lock(mutex_);
    outFailures_ = count;
}

void SgModuleDevice::unplugAtDataIn() {
    std::lock_guard lock(mutex_);
    unplugAtIn_ = true;
}

std::vector<std::string> SgModuleDevice::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

std::vector<std::vector<uint8_t>> SgModuleDevice::commandBlocks() const {
    std::lock_guard lock(mutex_);
    return cdbs_;
}

std::vector<std::vector<uint8_t>> SgModuleDevice::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

// Takes no lock itself, because sgIo calls it with mutex_ held. The cap of 50 keeps a client that
// repeats one mistake from growing the list without end.
void SgModuleDevice::problem(const std::string &text) {
    if (problems_.size() < 50)
        problems_.push_back(text);
}

// Each path completes the client once, here or in sgIo, and returns true. Requests are counted
// before the gone_ check, so those refused with ENODEV count too.
bool SgModuleDevice::handle(UMockdevIoctlClient *client) {
    ++requests_;
    if (gone_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (request == SG_GET_VERSION_NUM) {
        UMockdevIoctlData *version = ResolveArgument(client, sizeof(int));
        if (version == nullptr) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return true;
        }
        std::memcpy(version->data, &kSgVersion, sizeof kSgVersion);
        Unref(version);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    if (request == SG_IO) {
        sgIo(client);
        return true;
    }
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
    return true;
}

void SgModuleDevice::sgIo(UMockdevIoctlClient *client) {
    UMockdevIoctlData *headerData = ResolveArgument(client, sizeof(sg_io_hdr_t));
    if (headerData == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // The work is done on a local copy, and just the part from `status` onwards is copied back at
    // the end.
    sg_io_hdr_t header;
    std::memcpy(&header, headerData->data, sizeof header);
    UMockdevIoctlData *cdbData = Resolve(headerData, offsetof(sg_io_hdr_t, cmdp), header.cmd_len);
    UMockdevIoctlData *buffer =
        Resolve(headerData, offsetof(sg_io_hdr_t, dxferp), header.dxfer_len);
    UMockdevIoctlData *sense = Resolve(headerData, offsetof(sg_io_hdr_t, sbp), header.mx_sb_len);

    std::lock_guard lock(mutex_);
    // The client may pass anything in these output fields, so they start as success and each
    // failing branch sets what it needs.
    header.status = header.masked_status = 0;
    header.host_status = header.driver_status = 0;
    header.resid = 0;
    header.sb_len_wr = 0;
    header.duration = 1;
    header.info = 0;
    // A command the disk refuses still completes the ioctl with 0 and reports through the header.
    // The ioctl itself fails only for missing memory or an unplugged device.
    int result = 0, error = 0;
    const std::vector<uint8_t> cdb =
        cdbData != nullptr ? std::vector<uint8_t>(cdbData->data, cdbData->data + header.cmd_len)
                           : std::vector<uint8_t>{};
    cdbs_.push_back(cdb);
    if (header.interface_id != 'S')
        problem("SG_IO without interface id 'S'");
    if (cdb.empty() || (header.dxfer_len > 0 && buffer == nullptr)) {
        problem("SG_IO without a command block or data buffer");
        result = -1;
        error = EFAULT;
    } else if (cdb[0] == kInquiry) {
        const std::vector<uint8_t> want = {kInquiry, 0, 0, 0, 36, 0};
        if (cdb != want || header.dxfer_direction != SG_DXFER_FROM_DEV || header.dxfer_len != 36)
            problem("INQUIRY is not 12 00 00 00 24 00 with 36 bytes in");
        std::array<uint8_t, 36> inquiry{};
        inquiry[0] = 0x00; // a direct-access unit is connected
        inquiry[1] = 0x80; // removable
        inquiry[2] = 0x06;
        inquiry[3] = 0x02;
        // Counts the bytes after this one: 36 in all less the first 5.
        inquiry[4] = 31;
        std::string vendor = layout_.vendor;
        // The vendor field is exactly 8 bytes, so a shorter name is padded with spaces and a
        // longer one is cut.
        vendor.resize(8, ' ');
        std::memcpy(inquiry.data() + 8, vendor.data(), 8);
        std::memcpy(inquiry.data() + 16, "Fingerprint Disk", 16);
        std::memcpy(inquiry.data() + 32, "1.00", 4);
        const size_t n = std::min<size_t>(inquiry.size(), header.dxfer_len);
        if (buffer != nullptr)
            std::memcpy(buffer->data, inquiry.data(), n);
        // The residue is what was asked for but not delivered: a 96-byte request gets 36 bytes and
        // a residue of 60.
        header.resid = static_cast<int>(header.dxfer_len - n);
    } else if (cdb[0] != kTransfer || !peer_.connected()) {
        // A disk refuses a command it does not know: ILLEGAL REQUEST, invalid opcode.
        header.status = kCheckCondition;
        // masked_status is the status shifted right by one, so 0x02 becomes 0x01.
        header.masked_status = kCheckCondition >> 1;
        header.driver_status = 0x08; // DRIVER_SENSE
        PutSense(header, sense, 0x05, 0x20, 0x00);
    } else {
        const bool out = cdb.size() > 1 && cdb[1] == 0x01;
        // The length is big-endian in bytes 2 to 5: 00 00 02 40 is 576.
        const unsigned length = cdb.size() >= 6 ? unsigned{cdb[2]} << 24 | unsigned{cdb[3]} << 16 |
                                                      unsigned{cdb[4]} << 8 | cdb[5]
                                                : 0;
        // The size test comes first so that cdb[1] is read only when it exists. A malformed
        // command is noted but still carried out, and the amount moved follows dxfer_len, not the
        // command's length.
        if (cdb.size() != 10 || (cdb[1] != 0x01 && cdb[1] != 0x02))
            problem("transfer command is not 10 bytes with direction 01 or 02");
        else if (std::any_of(cdb.begin() + 6, cdb.end(), [](uint8_t b) { return b != 0; }))
            problem("transfer command bytes 6-9 are not 0");
        if (length != header.dxfer_len)
            problem("transfer command length " + std::to_string(length) + " != dxfer_len " +
                    std::to_string(header.dxfer_len));
        if (header.dxfer_direction != (out ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV))
            problem("dxfer_direction does not match the command's direction byte");
        // A failed data-out is neither recorded in frames_ nor sent to the module, so a retried
        // frame appears there once.
        if (out && outFailures_ > 0) {
            --outFailures_;
            header.status = kCheckCondition;
            header.masked_status = kCheckCondition >> 1;
            header.driver_status = 0x08;
            PutSense(header, sense, 0x0B, 0x47, 0x00); // ABORTED COMMAND, parity error
        } else if (out) {
            frames_.emplace_back(buffer->data, buffer->data + header.dxfer_len);
            if (peer_.write(buffer->data, header.dxfer_len) != 0) {
                header.status = kCheckCondition;
                PutSense(header, sense, 0x04, 0x44, 0x00); // HARDWARE ERROR
            }
        } else if (unplugAtIn_) {
            // This request fails with ENODEV, and handle refuses those that follow for the same
            // reason.
            gone_ = true;
            result = -1;
            error = ENODEV;
        } else if (faultCount_ > 0 && fault_ != SgFault::None &&
                   header.dxfer_len >= faultMinLength_) {
            // Of these faults only ShortAnswer reads from the module; the others leave the
            // client's buffer unwritten.
            --faultCount_;
            switch (fault_) {
            case SgFault::CheckCondition:
                header.status = kCheckCondition;
                header.masked_status = kCheckCondition >> 1;
                header.driver_status = 0x08;
                PutSense(header, sense, 0x02, 0x04, 0x01); // NOT READY, becoming ready
                break;
            // A residue larger than the request is impossible: 64 bytes asked for would report 71
            // left over.
            case SgFault::BadResidue: header.resid = static_cast<int>(header.dxfer_len) + 7; break;
            case SgFault::NegativeResidue: header.resid = -1; break;
            case SgFault::NoConnect: header.host_status = kNoConnect; break;
            // At most 5 bytes of the module's answer are passed on and the rest is dropped, so a
            // 64-byte request ends with a residue of 59. If the read fails, nothing is copied and
            // the residue is the whole length.
            case SgFault::ShortAnswer: {
                std::vector<uint8_t> data;
                const size_t n =
                    peer_.read(header.dxfer_len, &data) == 0 ? std::min<size_t>(data.size(), 5) : 0;
                std::memcpy(buffer->data, data.data(), n);
                header.resid = static_cast<int>(header.dxfer_len - n);
                break;
            }
            case SgFault::None: break;
            }
        } else {
            std::vector<uint8_t> data;
            if (peer_.read(header.dxfer_len, &data) != 0) {
                // Nothing to send: the module fails the command (a real one would time out).
                header.status = kCheckCondition;
                PutSense(header, sense, 0x04, 0x44, 0x00);
            } else {
                const size_t n = std::min<size_t>(data.size(), header.dxfer_len);
                std::memcpy(buffer->data, data.data(), n);
                header.resid = static_cast<int>(header.dxfer_len - n);
            }
        }
    }
    // Only the fields the driver fills in go back: the pointers in the header stay as they are.
    std::memcpy(headerData->data + offsetof(sg_io_hdr_t, status), &header.status,
                sizeof(sg_io_hdr_t) - offsetof(sg_io_hdr_t, status));
    Unref(cdbData);
    Unref(buffer);
    Unref(sense);
    Unref(headerData);
    umockdev_ioctl_client_complete(client, result, error);
}

} // namespace emulated
