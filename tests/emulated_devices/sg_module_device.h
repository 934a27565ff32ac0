// An emulated UDisk module: a SCSI generic node (/dev/sg<n>) that answers SG_GET_VERSION_NUM,
// INQUIRY with a chosen vendor, and the vendor transfer command by forwarding its data to a
// virtual module's UDisk socket. Every command block is checked against what the UDisk link
// documents; faults (CHECK CONDITION, a bad residual count, an unplugged device) are produced
// here.
#pragma once

#include "ioctl_handler.h"
#include "module_peer.h"
#include "testbed.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace emulated {

struct SgModuleLayout {
    int number = 0;                // /dev/sg<number>
    std::string vendor = "VANTOR"; // INQUIRY bytes 8-15, blank-padded
    // The USB port of the storage device it sits on, as UsbModuleLayout::ports: "5" is sysfs's
    // "1-5", "1.4" is "1-1.4" behind the hub on port 1.
    std::string ports = "5";
};

// Every /dev/sg<n> of the emulated /dev without a device gets a node that is not a SCSI
// generic device (a link to /dev/null), so that probing all 256 opens real files; a failed open
// of an emulated path would cost the preload a table slot each time.
void FillSgSlots(Testbed &testbed);

enum class SgFault {
    None,
    CheckCondition,
    BadResidue,      // a residual count above the requested length
    NegativeResidue, // a residual count below 0
    NoConnect,       // host status DID_NO_CONNECT
    ShortAnswer,     // only the first 5 bytes of the module's answer come
};

class SgModuleDevice final : public IoctlHandler {
  public:
    // `moduleSocket` empty: a disk of its own that takes no vendor command.
    SgModuleDevice(Testbed &testbed, const SgModuleLayout &layout, const std::string &moduleSocket);
    ~SgModuleDevice() override;

    bool added() const { return !sysPath_.empty(); }
    const std::string &addError() const { return addError_; }
    // Unplugs the device, takes it out of /sys and /dev, and leaves a placeholder node.
    void remove();

    // The next `count` data-in transfer commands (of at least `minLength` bytes) fail the given
    // way.
    void failDataIn(SgFault fault, int count, size_t minLength = 0);
    // The next `count` data-out commands end in CHECK CONDITION without taking their data.
    void failDataOut(int count);
    // The next data-in command finds the device gone (ENODEV), and so does everything after.
    void unplugAtDataIn();
    void unplug() { gone_ = true; }

    std::vector<std::string> problems() const;
    std::vector<std::vector<uint8_t>> commandBlocks() const; // every CDB, in order
    std::vector<std::vector<uint8_t>> frames() const;        // data-out blocks, in order
    int requests() const { return requests_; }

  private:
    bool handle(UMockdevIoctlClient *client) override;
    void sgIo(UMockdevIoctlClient *client);
    void problem(const std::string &text);

    Testbed &testbed_;
    SgModuleLayout layout_;
    std::string sysPath_, addError_, devnode_;
    ModulePeer peer_;
    std::atomic<bool> gone_{false};
    std::atomic<int> requests_{0};

    mutable std::mutex mutex_;
    std::vector<std::string> problems_;
    std::vector<std::vector<uint8_t>> cdbs_;
    std::vector<std::vector<uint8_t>> frames_;
    SgFault fault_ = SgFault::None;
    int faultCount_ = 0;
    size_t faultMinLength_ = 0;
    int outFailures_ = 0;
    bool unplugAtIn_ = false;
};

} // namespace emulated
