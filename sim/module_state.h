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
