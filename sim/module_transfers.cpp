// Instructions that move templates, images, the information page and firmware.
#include <algorithm>
#include <cstring>

#include "codes.h"
#include "digest.h"
#include "image_pack.h"
#include "module.h"
#include "module_answers.h"

namespace vmodule {

using namespace answers;

// An unknown buffer, an empty one and a filled one give three different codes, and only the last
// gets data. On links other than serial no answer packet is asked for, so a failure there leaves
// just an empty upload.
Result Module::UpChar(std::span<const uint8_t> p, LinkKind link) {
    const CharBuffer *b = Buffer(p[0]);
    Result r = Answer(!b ? code::kBadPacket : !b->filled ? code::kUploadFailed : code::kOk);
    if (r.code == code::kOk) {
        r.upload = b->stored.bytes;
        r.pad_upload = true;
    }
    r.answer = link == LinkKind::Serial;
    return r;
}

// Only announces the transfer; FinishDownload fills the buffer later, finding it by
// download_buffer. An unknown buffer returns before answer is set from the link, so that refusal
// asks for an answer packet on every link.
Result Module::DownChar(std::span<const uint8_t> p, LinkKind link) {
    if (!Buffer(p[0]))
        return Answer(code::kBadPacket);
    Result r = Answer(code::kOk);
    r.download = Transfer::Template;
    r.download_buffer = p[0];
    r.download_size = kMaxTemplateDownload;
    r.answer = link == LinkKind::Serial;
    return r;
}

Result Module::UpImage(LinkKind link) {
    Result r = Answer(code::kOk);
    if (link == LinkKind::Serial) {
        r.upload = PackImage(image_);
    } else {
        r.upload.assign(image_.begin(), image_.end());
        r.answer = false;
    }
    return r;
}

Result Module::DownImage(LinkKind link) {
    Result r = Answer(code::kOk);
    r.download = Transfer::Image;
    // FinishDownload takes an image only at exactly this size for the same link, so the two places
    // must change together.
    r.download_size = link == LinkKind::Serial ? kPackedImageSize : fingers::kImageSize;
    r.answer = link == LinkKind::Serial;
    return r;
}

std::optional<uint8_t> Module::FinishDownload(Transfer kind, uint8_t buffer,
                                              std::span<const uint8_t> data, bool intact,
                                              uint8_t bad_code, LinkKind link) {
    switch (kind) {
    case Transfer::Template: {
        CharBuffer *b = Buffer(buffer);
        if (!b || !intact || data.empty())
            return std::nullopt;
        // The buffer takes one template of the module's length: a longer download is cut, a
        // shorter one filled with zeros.
        b->stored.bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                data.size(), template_length_)));
        // With a template length of 1024, a 512-byte download gets 512 zeros here; with 512, a
        // 1024-byte download has already lost its second half, which carries no features.
        b->stored.bytes.resize(template_length_, 0);
        b->features = std::make_unique<fingers::Features>();
        // Bytes that do not decode still fill the buffer. UpChar and StoreChar look at filled
        // alone and will pass them on; the null features tell them from a real template.
        if (!fingers::Decode(b->stored.FeaturePart(), *b->features))
            b->features.reset();
        b->filled = true;
        b->fresh = true;
        return std::nullopt;
    }
    case Transfer::Image:
        // Only a whole image replaces the image buffer.
        if (!intact)
            return std::nullopt;
        // An image of another size leaves the old one in place, and the caller gets no code for
        // it.
        if (link == LinkKind::Serial && data.size() == kPackedImageSize)
            UnpackImage(data, image_);
        else if (link != LinkKind::Serial && data.size() == fingers::kImageSize)
            std::memcpy(image_.data(), data.data(), data.size());
        return std::nullopt;
    case Transfer::Firmware:
        if (link != LinkKind::Serial) {
            if (intact) {
                ++burns_;
                firmware_digest_ = Fnv1a64(data);
            }
            return std::nullopt;
        }
        // Damage on the way is reported ahead of the size, since a lost packet could also make the
        // data short. After that only the exact size counts as a burn: 65793 bytes give
        // kBurnCodeTooLong, 65791 give kBurnPacketSize.
        if (!intact)
            return bad_code;
        if (data.size() > kFirmwareSerialSize)
            return code::kBurnCodeTooLong;
        if (data.size() < kFirmwareSerialSize)
            return code::kBurnPacketSize;
        ++burns_;
        firmware_digest_ = Fnv1a64(data);
        return code::kOk;
    case Transfer::None: break;
    }
    return std::nullopt;
}

Result Module::InfPage(LinkKind link) {
    Result r = Answer(code::kOk);
    r.upload = InformationPage(library_.Capacity(), address_, registers_);
    r.answer = link == LinkKind::Serial;
    return r;
}

Result Module::Burn(LinkKind link) {
    Result r = Answer(code::kBurnReady);
    r.download = Transfer::Firmware;
    if (link == LinkKind::Serial) {
        r.download_size = kFirmwareSerialSize;
    } else {
        r.download_size = kFirmwareBlockSize;
        r.answer = false;
    }
    return r;
}

} // namespace vmodule
