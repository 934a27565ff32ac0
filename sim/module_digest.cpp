// The module's state as one line of digests: a test that walks an operation under faults
// compares it before and after each run to see what the operation changed.
#include <cstdio>

#include "digest.h"
#include "module.h"

namespace vmodule {

namespace {

std::string Hex16(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
    return text;
}

uint64_t HashNumber(uint64_t value, uint64_t hash) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return Fnv1a64(bytes, hash);
}

// "0-3,7": the occupied pages as ranges, "none" for an empty library.
std::string PageRanges(const std::map<uint32_t, StoredTemplate> &pages) {
    std::string out;
    for (auto it = pages.begin(); it != pages.end();) {
        const uint32_t first = it->first;
        uint32_t last = first;
        for (++it; it != pages.end() && it->first == last + 1; ++it)
            last = it->first;
        if (!out.empty())
            out += ',';
        out += std::to_string(first);
        if (last != first)
            out += '-' + std::to_string(last);
    }
    return out.empty() ? "none" : out;
}

} // namespace

std::string Module::DescribeState() const {
    const PersistentState state = State();
    uint64_t library = kFnvOffset;
    for (const auto &[page, stored] : state.pages) {
        library = HashNumber(page, library);
        library = HashNumber(stored.bytes.size(), library);
        library = Fnv1a64(stored.bytes, library);
    }
    uint64_t notepad = kFnvOffset;
    for (const NotepadPage &page : state.notepad)
        notepad = Fnv1a64(page, notepad);
    char registers[32];
    std::snprintf(registers, sizeof registers, "%d/%d/%d", registers_.baud_multiple,
                  registers_.security_level, registers_.packet_code);
    char address[9];
    std::snprintf(address, sizeof address, "%08X", address_);
    return "pages=" + std::to_string(state.pages.size()) + " occupied=" + PageRanges(state.pages) +
           " library=" + Hex16(library) + " notepad=" + Hex16(notepad) + " registers=" + registers +
           " address=" + address + " password=" + Hex16(Fnv1a64(password_)) +
           " image=" + Hex16(Fnv1a64(image_)) + " firmware=" + Hex16(firmware_digest_);
}

} // namespace vmodule
