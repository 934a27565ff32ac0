#include "module.h"

#include <algorithm>
#include <cstring>

#include "codes.h"
#include "module_answers.h"

namespace vmodule {

using namespace answers;

namespace {

// Parameter counts of the instructions that take parameters.
size_t ParameterCount(uint8_t instruction) {
    // These are minimum counts; Execute accepts longer input. A search needs five bytes: the
    // buffer number, a 16-bit start page and a 16-bit count.
    switch (instruction) {
    case op::kGenChar:
    case op::kUpChar:
    case op::kDownChar:
    case op::kPortControl:
    case op::kReadNotepad:
    case op::kBurnCode:
    case op::kGenBinImage:
    case op::kReadIndexTable: return 1;
    case op::kWriteReg:
    case op::kUserDefine: return 2;
    case op::kStoreChar:
    case op::kLoadChar: return 3;
    case op::kDelChar:
    case op::kSetPwd:
    case op::kVfyPwd:
    case op::kSetChipAddr: return 4;
    case op::kSearch:
    case op::kHighSpeedSearch: return 5;
    case op::kWriteNotepad: return 1 + kNotepadPageSize;
    // Unknown instructions also end up here, so a count of 0 does not show that an instruction
    // exists; Known decides that.
    default: return 0;
    }
}

bool Known(uint8_t instruction) {
    return (instruction >= op::kGetImage && instruction <= op::kReadIndexTable) ||
           instruction == op::kGetImageEnroll;
}

} // namespace

int Module::Threshold(int level) {
    static constexpr int kThresholds[] = {30, 40, 50, 60, 70};
    // Levels outside 1 to 5 are clamped: 0 gives 30, 3 gives 50 and 9 gives 70.
    return kThresholds[(level < 1 ? 1 : level > 5 ? 5 : level) - 1];
}

Module::Module(uint32_t capacity, const PersistentState &state, Sensor &sensor, Persist persist)
    : address_(state.address), password_(state.password), registers_(state.registers),
      notepad_(state.notepad), library_(capacity), sensor_(sensor), persist_(std::move(persist)),
      image_(fingers::EmptySensor(1)) {
    library_.Assign(state.pages);
}

StateChange Module::Settings() const {
    StateChange c;
    c.kind = StateChange::Kind::Settings;
    c.settings.address = address_;
    c.settings.password = password_;
    c.settings.registers = registers_;
    c.settings.notepad = notepad_;
    return c;
}

PersistentState Module::State() const {
    PersistentState s;
    s.address = address_;
    s.password = password_;
    s.registers = registers_;
    s.notepad = notepad_;
    s.pages = library_.Pages();
    return s;
}

Module::CharBuffer *Module::Buffer(int id) {
    // Buffer numbers start at 1. Callers must test for null, which is the answer to a number
    // outside 1 to 3.
    return id >= 1 && id <= 3 ? &buffers_[id - 1] : nullptr;
}

void Module::FillBuffer(int id, const fingers::Features &features) {
    // The id is not checked here and must be 1 to 3.
    CharBuffer &b = buffers_[id - 1];
    b.features = std::make_unique<fingers::Features>(features);
    // A long template carries the features twice, as a module with two feature sets does.
    fingers::Template encoded{};
    fingers::Encode(features, encoded);
    b.stored.bytes.clear();
    // Whole copies are added until the length is reached, then resize cuts the surplus. A length
    // of one and a half encodings gives two copies, the second cut in half.
    while (b.stored.bytes.size() < template_length_)
        b.stored.bytes.insert(b.stored.bytes.end(), encoded.begin(), encoded.end());
    b.stored.bytes.resize(template_length_);
    b.filled = true;
    // Marks the buffer as filled since the last merge; RegModule looks at this for the third
    // buffer.
    b.fresh = true;
}

bool Module::CaptureInto(Clock::time_point now) {
    return sensor_.Capture(now, image_);
}

namespace {

// Replaces percent % of the pixels by random grey values, from a generator seeded with the
// image's own bytes (FNV-1a), so that one image always gets the same noise.
void AddImageNoise(fingers::Image &image, int percent) {
    constexpr uint64_t kFnvOffset = 14695981039346656037ull, kFnvPrime = 1099511628211ull;
    constexpr uint64_t kPercent = 100;
    uint64_t state = kFnvOffset;
    for (uint8_t byte : image)
        state = (state ^ byte) * kFnvPrime;
    for (uint8_t &pixel : image) {
        // xorshift64: small, fast and enough for noise.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        if (state % kPercent < static_cast<uint64_t>(percent))
            pixel = static_cast<uint8_t>(state >> 56);
    }
}

} // namespace

uint8_t Module::ExtractInto(int buffer_id) {
    auto features = std::make_unique<fingers::Features>();
    int rc = 0;
    if (image_noise_percent_ > 0) {
        auto noisy = std::make_unique<fingers::Image>(image_);
        AddImageNoise(*noisy, image_noise_percent_);
        rc = fingers::Extract(*noisy, *features);
    } else {
        rc = fingers::Extract(image_, *features);
    }
    if (rc != 0)
        return static_cast<uint8_t>(rc);
    FillBuffer(buffer_id, *features);
    return code::kOk;
}

Result Module::Execute(uint8_t instruction, std::span<const uint8_t> p, LinkKind link,
                       Clock::time_point now) {
    if (!Known(instruction) || p.size() < ParameterCount(instruction))
        return Answer(code::kBadPacket);
    switch (instruction) {
    case op::kGetImage:
    case op::kGetImageEnroll: return GetImage(now);
    case op::kGenChar: return GenChar(p);
    case op::kMatch: return Match();
    case op::kSearch:
    case op::kHighSpeedSearch: return Search(p);
    case op::kRegModule: return RegModule();
    case op::kStoreChar: return StoreChar(p);
    case op::kLoadChar: return LoadChar(p);
    case op::kUpChar: return UpChar(p, link);
    case op::kDownChar: return DownChar(p, link);
    case op::kUpImage: return UpImage(link);
    case op::kDownImage: return DownImage(link);
    case op::kDelChar: return DelChar(p);
    case op::kEmpty: return Empty();
    case op::kWriteReg: return WriteReg(p);
    case op::kReadParTable: return ParTable();
    case op::kEnroll: return Enroll(now);
    case op::kIdentify: return Identify(now);
    case op::kSetPwd: return SetPwd(p);
    case op::kVfyPwd: return VfyPwd(p);
    case op::kGetRandom: return Random();
    case op::kSetChipAddr: return SetChipAddr(p);
    case op::kReadInfPage: return InfPage(link);
    case op::kPortControl: return Answer(p[0] <= 1 ? code::kOk : code::kPortError);
    case op::kWriteNotepad: return WriteNotepad(p);
    case op::kReadNotepad: return ReadNotepad(p);
    case op::kBurnCode: return Burn(link);
    case op::kGenBinImage: return GenBinImage(p);
    case op::kTemplateNum: return Answer16(code::kOk, static_cast<uint32_t>(library_.Count()));
    case op::kUserDefine: return Answer(code::kOk);
    case op::kReadIndexTable: return IndexTable(p);
    }
    // Reached by a code that lies within the range Known accepts but has no case above.
    return Answer(code::kBadPacket);
}

Result Module::GetImage(Clock::time_point now) {
    return Answer(CaptureInto(now) ? code::kOk : code::kNoFinger);
}

Result Module::GenChar(std::span<const uint8_t> p) {
    if (!Buffer(p[0]))
        return Answer(code::kBadPacket);
    return Answer(ExtractInto(p[0]));
}

Result Module::Match() {
    const CharBuffer &a = buffers_[0], &b = buffers_[1];
    // An unfilled buffer gives score 0 and no error of its own.
    int score = a.features && b.features ? fingers::Score(*a.features, *b.features) : 0;
    return Answer16(score >= fingers::kPassScore ? code::kOk : code::kNoMatch,
                    static_cast<uint32_t>(std::clamp(score, 0, 0xFFFF)));
}

Result Module::Search(std::span<const uint8_t> p) {
    const CharBuffer *b = Buffer(p[0]);
    if (!b)
        return Answer(code::kBadPacket);
    const uint32_t start = Get16(p, 1), count = Get16(p, 3);
    // The count needs no such check, because Library::Search cuts the range at the capacity. The
    // order of the tests matters for the answer: a bad start page is reported even when the buffer
    // is empty.
    if (start >= library_.Capacity())
        return SearchAnswer(code::kPageOutOfRange, 0, 0);
    if (!b->features)
        return SearchAnswer(code::kNotFound, 0, 0);
    auto hit = library_.Search(*b->features, start, count, Threshold(registers_.security_level));
    if (!hit)
        return SearchAnswer(code::kNotFound, 0, 0);
    return SearchAnswer(code::kOk, hit->page, hit->score);
}

Result Module::RegModule() {
    // Buffers 1 and 2, and 3 when it was filled since the last merge (sensors that cycle
    // through three buffers).
    fingers::Features sets[3];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const CharBuffer &b = buffers_[i];
        // Buffers 1 and 2 are taken whether fresh or not, so an old third buffer is skipped but an
        // old first or second one is merged again.
        if (i == 2 && !b.fresh)
            continue;
        if (!b.features)
            return Answer(code::kMergeFailed);
        sets[count++] = *b.features;
    }
    fingers::Features merged;
    if (!fingers::Merge(sets, count, merged))
        return Answer(code::kMergeFailed);
    FillBuffer(1, merged);
    FillBuffer(2, merged);
    // Must follow the two FillBuffer calls, which set the flag again. From here on the third
    // buffer is ignored until it is refilled.
    for (CharBuffer &b : buffers_)
        b.fresh = false;
    return Answer(code::kOk);
}

Result Module::Enroll(Clock::time_point now) {
    if (!CaptureInto(now))
        return Answer16(code::kNoFinger, 0);
    if (uint8_t rc = ExtractInto(1))
        return Answer16(rc, 0);
    sensor_.CaptureAgain(image_);
    if (uint8_t rc = ExtractInto(2))
        return Answer16(rc, 0);
    buffers_[2].fresh = false;
    if (Result merged = RegModule(); merged.code != code::kOk)
        return Answer16(merged.code, 0);
    std::optional<uint32_t> page = library_.FirstFree();
    if (!page)
        return Answer16(code::kLibraryFull, 0);
    library_.Put(*page, buffers_[0].stored);
    if (!Save(StateChange::Page(*page, buffers_[0].stored))) {
        library_.Erase(*page);
        return Answer16(code::kFlashError, 0);
    }
    sensor_.TemplateStored();
    return Answer16(code::kOk, *page);
}

Result Module::Identify(Clock::time_point now) {
    if (!CaptureInto(now))
        return SearchAnswer(code::kNoFinger, 0, 0);
    if (uint8_t rc = ExtractInto(1))
        return SearchAnswer(rc, 0, 0);
    // The features pointer is set here, because ExtractInto has just succeeded for buffer 1.
    auto hit = library_.Search(*buffers_[0].features, 0, library_.Capacity(),
                               Threshold(registers_.security_level));
    if (!hit)
        return SearchAnswer(code::kNotFound, 0, 0);
    return SearchAnswer(code::kOk, hit->page, hit->score);
}

Result Module::GenBinImage(std::span<const uint8_t> p) {
    if (p[0] > 2)
        return Answer(code::kBadPacket);
    // Every variant (binary, thinned, with feature points) is shown as the binary image.
    for (uint8_t &pixel : image_)
        pixel = pixel < 128 ? 0 : 255;
    return Answer(code::kOk);
}

} // namespace vmodule
