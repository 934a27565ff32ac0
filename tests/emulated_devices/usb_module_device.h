// An emulated USB fingerprint module: a usbfs node whose control steps and bulk transfers are
// checked against what the USB link documents (setup packet, the 74-byte control block, the
// announced length, whole command frames) and forwarded to a virtual module's USB socket, so
// that the answers are that module's own. Faults are produced here, at the device.
#pragma once

#include "module_peer.h"
#include "testbed.h"
#include "usb_descriptors.h"
#include "usbfs_device.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace emulated {

// A fault count that never runs out.
inline constexpr int kForGood = 1 << 30;

// One control block as the device received it.
struct ControlBlockSeen {
    int flag;
    unsigned length;
};

class UsbModuleDevice final : public UsbfsDevice {
  public:
    // Adds the device to the testbed; `moduleSocket` empty: nothing is forwarded and every
    // bulk IN stalls (a device that only has to be found).
    UsbModuleDevice(Testbed &testbed, const UsbModuleLayout &layout,
                    const std::string &moduleSocket);
    ~UsbModuleDevice() override;

    bool added() const { return !sysPath_.empty(); }
    const std::string &addError() const { return addError_; }
    // Unplugs the device and takes it out of /sys and /dev.
    void remove();

    // Faults, each for the next `count` transfers of its kind. The bulk IN faults can be kept
    // for reads of at least `minLength` bytes (the data blocks rather than the answers).
    void stallBulkIn(int count, size_t minLength = 0);
    void stallBulkOut(int count);                   // a very large count: stalls for good
    void stallControl(int count, int flag = -1);    // -1: whatever the block's flag
    void delayControl(int ms, int count, int flag); // only control blocks with this flag
    void shortenBulkIn(size_t bytes, int count, size_t minLength = 0); // first `bytes` only
    // The next bulk IN finds the device gone: its submit fails with ENODEV, or (protocolError)
    // it completes with -EPROTO, as a transfer under way when the cable is pulled, and every
    // request after it fails with ENODEV.
    void unplugAtBulkIn(bool protocolError = false);

    // What the device saw.
    std::vector<std::string> problems() const;
    std::vector<ControlBlockSeen> controlBlocks() const;
    std::vector<std::vector<uint8_t>> commandFrames() const;
    std::vector<size_t> dataBlockWrites() const; // sizes of the bulk OUTs after flag 1
    int bulkInStalls() const;
    int bulkOutStalls() const;
    int bulkInSubmits() const;
    std::vector<uint8_t> halts() const; // endpoints cleared, in order
    bool claimed() const;

    const UsbModuleLayout &layout() const { return layout_; }

  private:
    UrbAnswer onControl(const uint8_t *setup, const uint8_t *data, size_t length) override;
    UrbAnswer onBulkOut(uint8_t endpoint, const uint8_t *data, size_t length) override;
    UrbAnswer onBulkIn(uint8_t endpoint, size_t length) override;
    void onClearHalt(uint8_t endpoint) override;
    void onClaim(unsigned interface) override;

    void problem(const std::string &text);
    void checkAnnouncement();
    void checkBlock(const uint8_t *block);
    void checkCommandFrame(const uint8_t *frame, size_t length);
    void countTransfer(size_t length);
    uint8_t outEndpoint() const;
    uint8_t inEndpoint() const;

    Testbed &testbed_;
    UsbModuleLayout layout_;
    std::string sysPath_, addError_, devnode_;
    ModulePeer peer_;

    mutable std::mutex mutex_;
    std::vector<std::string> problems_;
    std::vector<ControlBlockSeen> blocks_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<size_t> dataWrites_;
    std::vector<uint8_t> halts_;
    bool claimed_ = false;
    // The announcement of the last control step and the bytes moved since.
    bool announced_ = false;
    int announcedFlag_ = 0;
    unsigned announcedLength_ = 0;
    size_t movedSinceAnnouncement_ = 0;
    int transfersSinceAnnouncement_ = 0;
    bool faultSinceAnnouncement_ = false; // the host may abandon a transfer after a fault
    bool inHalted_ = false, outHalted_ = false;
    int inStalls_ = 0, outStalls_ = 0, controlStalls_ = 0, controlStallFlag_ = -1,
        controlDelays_ = 0, shortIns_ = 0;
    int controlDelayMs_ = 0, controlDelayFlag_ = 0;
    size_t shortBytes_ = 0, inFaultMinLength_ = 0;
    bool unplugAtIn_ = false, unplugWithProtocolError_ = false;
    int inStallsSeen_ = 0, outStallsSeen_ = 0, inSubmits_ = 0;
};

} // namespace emulated
