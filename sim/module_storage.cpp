// Instructions that read or change what the module keeps: library, registers, password,
// address and notepad. Every change is written to flash and undone when that write fails.
#include <algorithm>
#include <random>

#include "codes.h"
#include "module.h"
#include "module_answers.h"

namespace vmodule {

using namespace answers;

// Puts a buffer's template on a library page. The library changes before Save because the writer
// may ask for the whole state, which must already hold the new template; a failed write then puts
// the page back as it was. p holds the buffer id and the page, high byte first: 01 02 05 is buffer
// 1, page 517.
Result Module::StoreChar(std::span<const uint8_t> p) {
    const CharBuffer *b = Buffer(p[0]);
    const uint32_t page = Get16(p, 1);
    if (!b || !b->filled)
        return Answer(code::kBadPacket);
    if (page >= library_.Capacity())
        return Answer(code::kPageOutOfRange);
    // A copy is needed, as Put replaces what Find points to. It stays empty for a free page, and
    // the rollback then erases instead of restoring.
    std::optional<StoredTemplate> old;
    if (const StoredTemplate *t = library_.Find(page))
        old = *t;
    library_.Put(page, b->stored);
    if (!Save(StateChange::Page(page, b->stored))) {
        if (old)
            library_.Put(page, *old);
        else
            library_.Erase(page);
        return Answer(code::kFlashError);
    }
    // Reached only once flash has the template, so the sensor is not told of a refused or undone
    // store.
    sensor_.TemplateStored();
    return Answer(code::kOk);
}

Result Module::LoadChar(std::span<const uint8_t> p) {
    CharBuffer *b = Buffer(p[0]);
    const uint32_t page = Get16(p, 1);
    if (!b)
        return Answer(code::kBadPacket);
    if (page >= library_.Capacity())
        return Answer(code::kPageOutOfRange);
    const StoredTemplate *t = library_.Find(page);
    if (!t)
        return Answer(code::kEmptyPage);
    // Decoding goes into a new object, so a page that does not decode leaves the buffer as it was.
    // The bytes copied afterwards keep their stored length: UpChar sends 1024 bytes for a long
    // template even if the module now makes short ones.
    auto features = std::make_unique<fingers::Features>();
    if (!fingers::Decode(t->FeaturePart(), *features))
        return Answer(code::kEmptyPage);
    b->stored = *t;
    b->features = std::move(features);
    b->filled = true;
    b->fresh = true;
    return Answer(code::kOk);
}

Result Module::DelChar(std::span<const uint8_t> p) {
    const uint32_t start = Get16(p, 0), count = Get16(p, 2);
    // The range may end exactly at the capacity: with 1000 pages, start 990 and count 10 pass,
    // while count 11 is refused before anything is erased. A count of 0 deletes nothing and
    // answers kOk.
    if (uint64_t{start} + count > library_.Capacity())
        return Answer(code::kPageOutOfRange);
    std::map<uint32_t, StoredTemplate> removed;
    for (uint32_t page = start; page < start + count; ++page) {
        if (const StoredTemplate *t = library_.Find(page)) {
            removed.emplace(page, *t);
            library_.Erase(page);
        }
    }
    // If no page in the range was occupied, nothing is written and the answer is still kOk. The
    // record names the whole range, but the rollback restores just the templates that were there.
    if (!removed.empty() && !Save(StateChange::Erase(start, count))) {
        for (const auto &[page, bytes] : removed)
            library_.Put(page, bytes);
        return Answer(code::kDeleteFailed);
    }
    return Answer(code::kOk);
}

Result Module::Empty() {
    if (library_.Count() == 0)
        return Answer(code::kOk);
    auto old = library_.Pages();
    library_.Clear();
    // A default StateChange is a Clear record, so this call relies on the default of its kind
    // field.
    if (!Save(StateChange{})) {
        library_.Assign(old);
        return Answer(code::kClearFailed);
    }
    return Answer(code::kOk);
}

Result Module::WriteReg(std::span<const uint8_t> p) {
    const int reg = p[0], value = p[1];
    // Needed only for a failed flash write: each case checks its value before assigning, so a
    // refused value never reaches registers_.
    Registers old = registers_;
    switch (reg) {
    case 4:
        if (!ValidBaudMultiple(value))
            return Answer(code::kBadRegisterValue);
        registers_.baud_multiple = value;
        break;
    case 5:
        if (!ValidSecurityLevel(value))
            return Answer(code::kBadRegisterValue);
        registers_.security_level = value;
        break;
    case 6:
        if (!ValidPacketCode(value))
            return Answer(code::kBadRegisterValue);
        registers_.packet_code = value;
        break;
    default: return Answer(code::kBadRegister);
    }
    if (!Save(Settings())) {
        registers_ = old;
        return Answer(code::kFlashError);
    }
    return Answer(code::kOk);
}

Result Module::ParTable() {
    return Answer(code::kOk, ParameterTable(library_.Capacity(), address_, registers_));
}

Result Module::SetPwd(std::span<const uint8_t> p) {
    Password old = password_;
    std::copy_n(p.begin(), 4, password_.begin());
    if (!Save(Settings())) {
        password_ = old;
        return Answer(code::kFlashError);
    }
    return Answer(code::kOk);
}

Result Module::VfyPwd(std::span<const uint8_t> p) {
    return Answer(std::equal(password_.begin(), password_.end(), p.begin()) ? code::kOk
                                                                            : code::kWrongPassword);
}

Result Module::Random() {
    static std::random_device device;
    uint32_t v = device();
    std::vector<uint8_t> out;
    Put32(out, v);
    return Answer(code::kOk, std::move(out));
}

Result Module::SetChipAddr(std::span<const uint8_t> p) {
    const uint32_t old = address_;
    address_ = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    if (!Save(Settings())) {
        address_ = old;
        return Answer(code::kFlashError);
    }
    return Answer(code::kOk);
}

Result Module::WriteNotepad(std::span<const uint8_t> p) {
    if (p[0] >= kNotepadPages)
        return Answer(code::kBadNotepadPage);
    NotepadPage old = notepad_[p[0]];
    std::copy_n(p.begin() + 1, kNotepadPageSize, notepad_[p[0]].begin());
    if (!Save(Settings())) {
        notepad_[p[0]] = old;
        return Answer(code::kFlashError);
    }
    return Answer(code::kOk);
}

Result Module::ReadNotepad(std::span<const uint8_t> p) {
    if (p[0] >= kNotepadPages)
        return Answer(code::kBadNotepadPage);
    const NotepadPage &page = notepad_[p[0]];
    return Answer(code::kOk, std::vector<uint8_t>(page.begin(), page.end()));
}

Result Module::IndexTable(std::span<const uint8_t> p) {
    // p[0] picks a block of 256 pages, refused when its first page lies past the library: with
    // 1000 pages, block 3 starts at 768 and passes, block 4 at 1024 does not.
    if (uint32_t{p[0]} * 256 >= library_.Capacity())
        return Answer(code::kPageOutOfRange);
    std::vector<uint8_t> table(32);
    library_.IndexPage(p[0], table.data());
    return Answer(code::kOk, std::move(table));
}

} // namespace vmodule
