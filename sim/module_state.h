// What a module keeps in its flash across power cycles: registers, password, address, notepad
// and the template library (occupied pages only).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "fingers.h"

namespace vmodule {

constexpr int kNotepadPages = 16;
constexpr int kNotepadPageSize = 32;
using NotepadPage = std::array<uint8_t, kNotepadPageSize>;
using Password = std::array<uint8_t, 4>;

// The template lengths a module can have; the features are encoded in the first 512 bytes.
constexpr size_t kShortTemplate = fingers::kTemplateSize;
constexpr size_t kLongTemplate = 2 * fingers::kTemplateSize;

// The bytes of one template as the module keeps them: as many as its template length.
struct StoredTemplate {
    std::vector<uint8_t> bytes;

    StoredTemplate() = default;
    StoredTemplate(const fingers::Template &t) : bytes(t.begin(), t.end()) {}
    explicit StoredTemplate(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    bool operator==(const StoredTemplate &) const = default;

    // The features part (the first 512 bytes, zeros after a shorter template).
    fingers::Template FeaturePart() const;
};

struct Registers {
    int baud_multiple = 6;  // register 4: line speed = multiple x 9600
    int security_level = 3; // register 5: 1 (lenient) to 5 (strict)
    int packet_code = 2;    // register 6: data packet size 32 << code
};

struct PersistentState {
    uint32_t address = 0xFFFFFFFF;
    Password password{0x71, 0x9E, 0x3C, 0x5A};
    Registers registers;
    std::array<NotepadPage, kNotepadPages> notepad{};
    std::map<uint32_t, StoredTemplate> pages; // page id -> template bytes
};

// One change to what the module keeps, as its flash (the state file's journal) records it.
struct StateChange {
    enum class Kind : uint8_t { Page = 1, Erase = 2, Clear = 3, Settings = 4 };
    Kind kind = Kind::Clear;
    uint32_t first = 0, count = 0;         // Page: the page; Erase: pages [first, first + count)
    const StoredTemplate *bytes = nullptr; // Page: its template
    PersistentState settings;              // Settings: address, password, registers, notepad

    static StateChange Page(uint32_t page, const StoredTemplate &bytes) {
        StateChange c;
        c.kind = Kind::Page;
        c.first = page;
        c.bytes = &bytes;
        return c;
    }
    static StateChange Erase(uint32_t first, uint32_t count) {
        StateChange c;
        c.kind = Kind::Erase;
        c.first = first;
        c.count = count;
        return c;
    }
};

// Register values a module accepts.
inline bool ValidBaudMultiple(int n) {
    return n == 1 || n == 2 || n == 4 || n == 6 || n == 12;
}
inline bool ValidSecurityLevel(int n) {
    return n >= 1 && n <= 5;
}
inline bool ValidPacketCode(int n) {
    return n >= 0 && n <= 3;
}
inline int PacketSizeOf(int code) {
    return 32 << code;
}

} // namespace vmodule
