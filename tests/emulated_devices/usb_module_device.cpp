/*
 * Plays the module behind the usbfs layer: the hooks check what the host sends, record it and pass
 * it on through peer_. A control step comes first, and its block sets the announcement (flag and
 * length) by which the bulk transfers after it are judged; the next control step compares the
 * bytes moved with it. Tests arm faults through the setters and read the findings back as copies.
 * The hooks run on other threads than the test, so mutex_ guards the faults, counters and lists
 * they share.
 */
#include "usb_module_device.h"

#include <cerrno>
#include <cstdio>

namespace emulated {

namespace {

// onControl stalls a step whose wLength or data length differs from this, so checkBlock may index
// up to byte 73 without a bounds check.
constexpr size_t kBlockSize = 74;

// Describe("bRequest", 2, 1) gives "bRequest: 0x2, want 0x1"; snprintf cuts a text that does not
// fit.
std::string Describe(const char *what, unsigned got, unsigned want) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: 0x%X, want 0x%X", what, got, want);
    return text;
}

// The stall goes into status, not submitErrno: the submit succeeds and the host meets -EPIPE when
// it reaps the URB.
UrbAnswer Stall() {
    UrbAnswer a;
    a.status = -EPIPE;
    return a;
}

} // namespace

UsbModuleDevice::UsbModuleDevice(Testbed &testbed, const UsbModuleLayout &layout,
                                 const std::string &moduleSocket)
    : testbed_(testbed), layout_(layout), devnode_(UsbDevnode(layout)) {
    // Connecting comes before the testbed is touched, so a failure here leaves nothing to undo. An
    // empty sysPath_ marks a device that was not added, hence the rollback and clear() when
    // attaching fails.
    if (!moduleSocket.empty() && !peer_.connect(moduleSocket)) {
        addError_ = "no virtual module listens on " + moduleSocket;
        return;
    }
    sysPath_ = testbed_.addDevice(UsbDescription(layout_), &addError_);
    if (!sysPath_.empty() && !testbed_.attach(devnode_, *this)) {
        addError_ = "cannot attach to " + devnode_;
        testbed_.removeDevice(sysPath_);
        sysPath_.clear();
    }
}

UsbModuleDevice::~UsbModuleDevice() {
    // The thread has to end while the overridden hooks and their members still exist; the base
    // destructor's own call would be too late, and finds the thread already joined.
    stopAnswering(); // it asks this object
    remove();
}

void UsbModuleDevice::remove() {
    // Makes a second call harmless, such as the destructor's after an explicit remove().
    if (sysPath_.empty())
        return;
    unplug();
    testbed_.detach(devnode_);
    testbed_.removeDevice(sysPath_);
    sysPath_.clear();
}

void UsbModuleDevice::stallBulkIn(int count, size_t minLength) {
    std::lock_guard lock(mutex_);
    // The minimum is shared with shortenBulkIn, so the later of the two calls sets it for both
    // faults.
    inFaultMinLength_ = minLength;
    inStalls_ = count;
}

void UsbModuleDevice::stallBulkOut(int count) {
    std::lock_guard lock(mutex_);
    outStalls_ = count;
}

void UsbModuleDevice::stallControl(int count, int flag) {
    std::lock_guard lock(mutex_);
    controlStalls_ = count;
    controlStallFlag_ = flag;
}

void UsbModuleDevice::delayControl(int ms, int count, int flag) {
    std::lock_guard lock(mutex_);
    controlDelayMs_ = ms;
    // The flag has to match exactly here; a negative one is no wildcard, unlike in stallControl.
    controlDelayFlag_ = flag;
    controlDelays_ = count;
}

void UsbModuleDevice::shortenBulkIn(size_t bytes, int count, size_t minLength) {
    std::lock_guard lock(mutex_);
    inFaultMinLength_ = minLength;
    shortBytes_ = bytes;
    shortIns_ = count;
}

void UsbModuleDevice::unplugAtBulkIn(bool protocolError) {
    std::lock_guard lock(mutex_);
    unplugAtIn_ = true;
    unplugWithProtocolError_ = protocolError;
}

std::vector<std::string> UsbModuleDevice::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

std::vector<ControlBlockSeen> UsbModuleDevice::controlBlocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
}

std::vector<std::vector<uint8_t>> UsbModuleDevice::commandFrames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<size_t> UsbModuleDevice::dataBlockWrites() const {
    std::lock_guard lock(mutex_);
    return dataWrites_;
}

int UsbModuleDevice::bulkInStalls() const {
    std::lock_guard lock(mutex_);
    return inStallsSeen_;
}

int UsbModuleDevice::bulkOutStalls() const {
    std::lock_guard lock(mutex_);
    return outStallsSeen_;
}

int UsbModuleDevice::bulkInSubmits() const {
    std::lock_guard lock(mutex_);
    return inSubmits_;
}

std::vector<uint8_t> UsbModuleDevice::halts() const {
    std::lock_guard lock(mutex_);
    return halts_;
}

bool UsbModuleDevice::claimed() const {
    std::lock_guard lock(mutex_);
    return claimed_;
}

// The caller holds mutex_, which is not recursive, so this must not lock it. Problems after the
// first 50 are dropped.
void UsbModuleDevice::problem(const std::string &text) {
    if (problems_.size() < 50)
        problems_.push_back(text);
}

// The first bulk endpoint without the IN bit, 0x01 in the default layout; 0xFF if there is none,
// which no OUT transfer can match.
uint8_t UsbModuleDevice::outEndpoint() const {
    for (const UsbEndpoint &e : layout_.endpoints)
        if (e.attributes == 2 && !(e.address & 0x80))
            return e.address;
    return 0xFF;
}

// In the default layout this passes over 0x83, an interrupt endpoint, and gives 0x82.
uint8_t UsbModuleDevice::inEndpoint() const {
    for (const UsbEndpoint &e : layout_.endpoints)
        if (e.attributes == 2 && (e.address & 0x80))
            return e.address;
    return 0xFF;
}

// The block announces the low 16 bits of the bytes that the transfers after it move.
// Checked when the next control step comes, since an image moves in several transfers.
void UsbModuleDevice::checkAnnouncement() {
    // A control step without transfers after it, such as one that stalled and is repeated, has
    // nothing to compare.
    if (!announced_ || transfersSinceAnnouncement_ == 0 || faultSinceAnnouncement_)
        return;
    // For 0x12000 bytes moved in several transfers this leaves 0x2000, which is what the block has
    // to carry.
    const unsigned moved = static_cast<unsigned>(movedSinceAnnouncement_ & 0xFFFF);
    if (moved != announcedLength_)
        problem(
            Describe("bytes moved after the control block (low 16 bits)", moved, announcedLength_));
}

void UsbModuleDevice::checkBlock(const uint8_t *block) {
    // Bytes 2 and 3 hold the announced length and are left to checkAnnouncement, since any value
    // can be right.
    if (block[0] > 1)
        problem(Describe("control block byte 0", block[0], 1));
    for (size_t i : {1u, 4u, 5u, 7u})
        if (block[i] != 0)
            problem(Describe(("control block byte " + std::to_string(i)).c_str(), block[i], 0));
    if (block[6] != 2)
        problem(Describe("control block byte 6", block[6], 2));
    if (block[8] != 1)
        problem(Describe("control block byte 8", block[8], 1));
    // Stops at the first wrong byte, so a garbled block does not use up the 50 problems with its
    // 65 tail bytes.
    for (size_t i = 9; i < kBlockSize; ++i)
        if (block[i] != 0) {
            problem(Describe(("control block byte " + std::to_string(i)).c_str(), block[i], 0));
            break;
        }
}

void UsbModuleDevice::checkCommandFrame(const uint8_t *frame, size_t length) {
    // The length test stands first: it keeps the indexing below in bounds and length - 2 from
    // wrapping around.
    if (length < 12 || frame[0] != 0xEF || frame[1] != 0x01 || frame[6] != 0x01) {
        problem("a bulk OUT after control flag 0 is not a command frame");
        return;
    }
    // Big-endian, unlike the control block's length, and it counts the two checksum bytes: a
    // 12-byte frame carries 3.
    const size_t body = size_t{frame[7]} << 8 | frame[8];
    if (9 + body != length) {
        problem(Describe("command frame length", static_cast<unsigned>(length),
                         static_cast<unsigned>(9 + body)));
        return;
    }
    // Sums from byte 6 up to the checksum. With bytes 6 to 9 being 01 00 03 01 the sum is 5, so
    // the frame must end in 00 05.
    unsigned sum = 0;
    for (size_t i = 6; i < length - 2; ++i)
        sum += frame[i];
    const unsigned carried = unsigned{frame[length - 2]} << 8 | frame[length - 1];
    if ((sum & 0xFFFF) != carried)
        problem(Describe("command frame checksum", carried, sum & 0xFFFF));
}

void UsbModuleDevice::countTransfer(size_t length) {
    movedSinceAnnouncement_ += length;
    ++transfersSinceAnnouncement_;
}

UrbAnswer UsbModuleDevice::onControl(const uint8_t *setup, const uint8_t *data, size_t length) {
    std::lock_guard lock(mutex_);
    const unsigned wLength = setup[6] | setup[7] << 8;
    if (setup[0] != 0x40)
        problem(Describe("bmRequestType", setup[0], 0x40));
    if (setup[1] != 0x01)
        problem(Describe("bRequest", setup[1], 0x01));
    if ((setup[2] | setup[3] | setup[4] | setup[5]) != 0)
        problem("wValue and wIndex must be 0");
    if (wLength != kBlockSize || length != kBlockSize) {
        problem(Describe("control transfer length", static_cast<unsigned>(length), kBlockSize));
        return Stall();
    }
    // Has to run before the fields below are overwritten, as it judges the previous announcement.
    checkAnnouncement();
    checkBlock(data);
    announced_ = true;
    announcedFlag_ = data[0];
    announcedLength_ = data[2] | data[3] << 8;
    movedSinceAnnouncement_ = 0;
    transfersSinceAnnouncement_ = 0;
    faultSinceAnnouncement_ = false;
    blocks_.push_back({announcedFlag_, announcedLength_});
    // A block that is stalled here has already been recorded and is the current announcement, but
    // the virtual module does not get it.
    if (controlStalls_ > 0 && (controlStallFlag_ < 0 || controlStallFlag_ == announcedFlag_)) {
        --controlStalls_;
        return Stall();
    }
    UrbAnswer answer;
    if (controlDelays_ > 0 && announcedFlag_ == controlDelayFlag_) {
        --controlDelays_;
        // Only the completion waits; the module gets the block at once.
        answer.delay = std::chrono::milliseconds(controlDelayMs_);
    }
    if (peer_.connected() && peer_.control(data, length) != 0)
        return Stall();
    answer.accepted = length;
    return answer;
}

UrbAnswer UsbModuleDevice::onBulkOut(uint8_t endpoint, const uint8_t *data, size_t length) {
    std::lock_guard lock(mutex_);
    if (endpoint != outEndpoint())
        problem(Describe("bulk OUT endpoint", endpoint, outEndpoint()));
    if (!announced_)
        problem("bulk OUT without a control step before it");
    // A count is spent per halt, not per stalled transfer. With outStalls_ at 1, the first write
    // halts the endpoint, a retry without a clear stalls too, and the write after onClearHalt goes
    // through.
    if (outHalted_ || outStalls_ > 0) {
        // A halted endpoint keeps stalling until the host clears it.
        if (!outHalted_)
            --outStalls_;
        outHalted_ = true;
        faultSinceAnnouncement_ = true;
        ++outStallsSeen_;
        return Stall();
    }
    if (announcedFlag_ == 0) {
        checkCommandFrame(data, length);
        frames_.emplace_back(data, data + length);
    } else {
        dataWrites_.push_back(length);
    }
    countTransfer(length);
    UrbAnswer answer;
    if (peer_.connected() && peer_.write(data, length) != 0)
        return Stall();
    answer.accepted = length;
    return answer;
}

UrbAnswer UsbModuleDevice::onBulkIn(uint8_t endpoint, size_t length) {
    std::lock_guard lock(mutex_);
    ++inSubmits_;
    // Works once. With the protocol error the submit succeeds and the device goes away when the
    // host reaps the URB; otherwise it is gone at once and the submit itself fails.
    if (unplugAtIn_) {
        unplugAtIn_ = false;
        UrbAnswer gone;
        if (unplugWithProtocolError_) {
            gone.status = -EPROTO;
            gone.unplugAfter = true;
        } else {
            unplug();
            gone.submitErrno = ENODEV;
        }
        return gone;
    }
    if (endpoint != inEndpoint())
        problem(Describe("bulk IN endpoint", endpoint, inEndpoint()));
    if (!announced_ || announcedFlag_ != 1)
        problem("bulk IN without a control step of flag 1 before it");
    // With a minimum of 512, a 64-byte read passes and leaves the count alone. Once halted, the
    // endpoint stalls reads of every size.
    const bool faultApplies = length >= inFaultMinLength_;
    if (inHalted_ || (inStalls_ > 0 && faultApplies)) {
        if (!inHalted_)
            --inStalls_;
        inHalted_ = true;
        faultSinceAnnouncement_ = true;
        ++inStallsSeen_;
        return Stall();
    }
    if (!peer_.connected())
        return Stall();
    UrbAnswer answer;
    if (peer_.read(length, &answer.data) != 0)
        return Stall(); // nothing to read: a module without an answer stalls
    // An answer that already fits in shortBytes_ does not spend the count. The bytes cut off are
    // dropped, not kept for the next read.
    if (shortIns_ > 0 && faultApplies && answer.data.size() > shortBytes_) {
        --shortIns_;
        answer.data.resize(shortBytes_);
        faultSinceAnnouncement_ = true;
    }
    // Counts the bytes asked for, not those returned, so a 12-byte answer to a 64-byte read counts
    // as 64 against the announcement.
    countTransfer(length);
    return answer;
}

void UsbModuleDevice::onClearHalt(uint8_t endpoint) {
    std::lock_guard lock(mutex_);
    halts_.push_back(endpoint);
    if (endpoint == inEndpoint())
        inHalted_ = false;
    else if (endpoint == outEndpoint())
        outHalted_ = false;
    else
        problem(Describe("halt cleared on an unknown endpoint", endpoint, inEndpoint()));
}

void UsbModuleDevice::onClaim(unsigned interface) {
    std::lock_guard lock(mutex_);
    if (interface != 0)
        problem(Describe("claimed interface", interface, 0));
    // Not reset on release, so claimed() tells whether a claim has been seen, not whether it still
    // holds.
    claimed_ = true;
}

} // namespace emulated
