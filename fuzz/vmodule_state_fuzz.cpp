// Arbitrary bytes as the virtual module's state file. A file is either refused with a reason or
// loaded into a state that stays within the capacity and survives a save and load unchanged:
// what the writer makes of it fits the loader's read bound, and the loader reads it back from a
// file. A file that loads loads the same with the zeros the journal is written into after it
// (a journal that ended, or a record cut short, is then a write into them that never
// completed). When the first byte is odd the target puts a correct checksum at the end, so that the
// fuzzer reaches the body of the format instead of stopping at the checksum; the other bits of
// the first byte choose the capacity, small enough for the fuzzer to fill.
#include "state_file.h"
#include "temp_files.h"

#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kCapacities = 64;

uint32_t Crc32(const std::string &bytes, size_t length) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint32_t kCapacity = 1 + (data[0] >> 1) % kCapacities;
    std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    if ((data[0] & 1) && bytes.size() >= 4) {
        const uint32_t crc = Crc32(bytes, bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + size_t(i)] = static_cast<char>(crc >> (24 - 8 * i));
    }
    vmodule::PersistentState state;
    state.address = 0x12345678; // a refused file must leave the state as it was
    vmodule::StateFileShape shape;
    const std::string error = vmodule::DecodeState(bytes, kCapacity, state, &shape);
    if (!error.empty()) {
        if (state.address != 0x12345678 || !state.pages.empty())
            std::abort();
        return 0;
    }
    vmodule::PersistentState padded;
    vmodule::StateFileShape padded_shape;
    if (!vmodule::DecodeState(bytes + std::string(vmodule::kLongestRecord + 1, '\0'), kCapacity,
                              padded, &padded_shape)
             .empty() ||
        padded.pages != state.pages || padded.notepad != state.notepad ||
        padded_shape.journal_bytes != shape.journal_bytes)
        std::abort();
    if (state.pages.size() > kCapacity ||
        (!state.pages.empty() && state.pages.rbegin()->first >= kCapacity))
        std::abort();
    if (!vmodule::ValidBaudMultiple(state.registers.baud_multiple) ||
        !vmodule::ValidSecurityLevel(state.registers.security_level) ||
        !vmodule::ValidPacketCode(state.registers.packet_code))
        std::abort();
    const std::string saved = vmodule::EncodeState(state);
    vmodule::PersistentState again;
    if (!vmodule::DecodeState(saved, kCapacity, again).empty() ||
        vmodule::EncodeState(again) != saved)
        std::abort();
    if (saved.size() > vmodule::MaxStateBytes(kCapacity))
        std::abort();
    const std::string path = fuzzing::WriteTempFile(
        "state", reinterpret_cast<const uint8_t *>(saved.data()), saved.size());
    vmodule::PersistentState loaded;
    if (!vmodule::LoadState(path, kCapacity, loaded).empty() || loaded.pages != state.pages)
        std::abort();
    return 0;
}
