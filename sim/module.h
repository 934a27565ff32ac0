// The module itself: sensor, image buffer, character buffers 1 to 3, flash library, registers,
// password, address and notepad, and what every instruction does with them. It knows nothing
// of frames or links; an Exchange turns packets into calls and results into packets.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "library.h"
#include "module_state.h"
#include "sensor.h"

namespace vmodule {

enum class LinkKind { Serial, Usb, UDisk };

enum class Transfer { None, Template, Image, Firmware };

constexpr size_t kFirmwareSerialSize = 65792; // 64 x 1024 + 256
constexpr size_t kFirmwareBlockSize = 73728;
constexpr size_t kMaxTemplateDownload = 2048;

// What an instruction produced.
struct Result {
    bool answer = true; // an answer packet goes back (USB transfers have none)
    uint8_t code = 0;
    std::vector<uint8_t> values;        // return values after the confirmation code
    std::vector<uint8_t> upload;        // data that follows: a stream (serial) or a raw block (USB)
    bool pad_upload = false;            // USB: a longer read gets zeros after the data
    Transfer download = Transfer::None; // data the module takes next
    uint8_t download_buffer = 0;
    size_t download_size = 0; // exact block size (USB) or upper bound (serial)
};

// Writes one change to flash; `whole` gives everything the module keeps, for a writer that
// rewrites its file now and then. Returns false when the flash write failed.
using Persist =
    std::function<bool(const StateChange &change, const std::function<PersistentState()> &whole)>;

class Module {
  public:
    Module(uint32_t capacity, const PersistentState &state, Sensor &sensor, Persist persist);

    // The length of the templates this module makes, uploads and takes in: 512 (the default)
    // or 1024 bytes. Templates already in the library keep the length they were stored with.
    void SetTemplateLength(size_t length) { template_length_ = length; }
    // A module of worse image quality: this share of the pixels is replaced by noise before
    // each extraction (the same noise for the same image, so runs repeat).
    void SetImageNoise(int percent) { image_noise_percent_ = percent; }

    Result Execute(uint8_t instruction, std::span<const uint8_t> params, LinkKind link,
                   Clock::time_point now);
    // A download ended. `intact` is false when a packet was damaged or missing on the way.
    // Returns the final answer code of a serial firmware burn; other downloads have none.
    std::optional<uint8_t> FinishDownload(Transfer kind, uint8_t buffer,
                                          std::span<const uint8_t> data, bool intact,
                                          uint8_t bad_code, LinkKind link);

    uint32_t Address() const { return address_; }
    const Registers &Regs() const { return registers_; }
    int PacketSize() const { return PacketSizeOf(registers_.packet_code); }
    size_t TemplateCount() const { return library_.Count(); }
    uint32_t Capacity() const { return library_.Capacity(); }
    int BurnCount() const { return burns_; }
    // FNV-1a (64 bits) of the code image of the last burn that completed, 0 before any: lets a
    // test see that the module holds exactly the bytes sent.
    uint64_t FirmwareDigest() const { return firmware_digest_; }
    // What the module keeps, as a line of digests for a test to compare between runs:
    // "pages=N occupied=0-3,7 library=… notepad=… registers=… address=… password=… image=…
    // firmware=…" (see module_digest.cpp).
    std::string DescribeState() const;
    // Search threshold of a security level.
    static int Threshold(int level);

    // Everything the module keeps in flash, as it is now.
    PersistentState State() const;

  private:
    struct CharBuffer {
        StoredTemplate stored;
        std::unique_ptr<fingers::Features> features; // null: empty or not a template
        bool filled = false;
        bool fresh = false; // written since the last merge
    };

    bool Save(const StateChange &change) const {
        return !persist_ || persist_(change, [this] { return State(); });
    }
    StateChange Settings() const;
    CharBuffer *Buffer(int id);
    bool CaptureInto(Clock::time_point now);
    uint8_t ExtractInto(int buffer_id);
    void FillBuffer(int id, const fingers::Features &features);

    Result GetImage(Clock::time_point now);
    Result GenChar(std::span<const uint8_t> p);
    Result Match();
    Result Search(std::span<const uint8_t> p);
    Result RegModule();
    Result StoreChar(std::span<const uint8_t> p);
    Result LoadChar(std::span<const uint8_t> p);
    Result UpChar(std::span<const uint8_t> p, LinkKind link);
    Result DownChar(std::span<const uint8_t> p, LinkKind link);
    Result UpImage(LinkKind link);
    Result DownImage(LinkKind link);
    Result DelChar(std::span<const uint8_t> p);
    Result Empty();
    Result WriteReg(std::span<const uint8_t> p);
    Result ParTable();
    Result Enroll(Clock::time_point now);
    Result Identify(Clock::time_point now);
    Result SetPwd(std::span<const uint8_t> p);
    Result VfyPwd(std::span<const uint8_t> p);
    Result Random();
    Result SetChipAddr(std::span<const uint8_t> p);
    Result InfPage(LinkKind link);
    Result WriteNotepad(std::span<const uint8_t> p);
    Result ReadNotepad(std::span<const uint8_t> p);
    Result Burn(LinkKind link);
    Result GenBinImage(std::span<const uint8_t> p);
    Result IndexTable(std::span<const uint8_t> p);

    uint32_t address_;
    Password password_;
    Registers registers_;
    std::array<NotepadPage, kNotepadPages> notepad_;
    Library library_;
    Sensor &sensor_;
    Persist persist_;
    fingers::Image image_;
    CharBuffer buffers_[3];
    int burns_ = 0;
    size_t template_length_ = kShortTemplate;
    int image_noise_percent_ = 0;
    uint64_t firmware_digest_ = 0;
};

// Bytes of the 512-byte information page and the 16-byte parameter table.
std::vector<uint8_t> InformationPage(uint32_t capacity, uint32_t address, const Registers &regs);
std::vector<uint8_t> ParameterTable(uint32_t capacity, uint32_t address, const Registers &regs);

} // namespace vmodule
