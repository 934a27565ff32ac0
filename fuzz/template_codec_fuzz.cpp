// Arbitrary bytes as a template of the finger engine (what a host downloads or a state file
// holds). Decode refuses or gives features that encode back to exactly the same bytes, and
// scoring and merging them stays within bounds; the packed form a library keeps expands to the
// same features. When the first byte is odd the target writes a
// valid head and checksum, so that the fuzzer reaches the minutiae.
#include "fingers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t Crc32(const fingers::Template &t) {
    uint32_t c = 0xFFFFFFFFu;
    for (int i = 0; i < fingers::kTemplateSize; ++i) {
        if (i >= 8 && i < 12)
            continue;
        c ^= t[size_t(i)];
        for (int bit = 0; bit < 8; ++bit)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    fingers::Template bytes{};
    std::memcpy(bytes.data(), data + 1, std::min(size - 1, bytes.size()));
    if (data[0] & 1) {
        std::memcpy(bytes.data(), "VFT1", 4);
        bytes[4] = 1;
        bytes[5] = uint8_t(1 + bytes[5] % fingers::kMaxMinutiae);
        bytes[6] = uint8_t(bytes[6] % 101);
        bytes[7] = 0;
        std::fill(bytes.begin() + 48 + 4 * bytes[5], bytes.end(), 0);
        const uint32_t crc = Crc32(bytes);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(8 + i)] = uint8_t(crc >> (8 * i));
    }
    fingers::Features features;
    features.count = -5; // a refused template leaves the features untouched
    if (!fingers::Decode(bytes, features)) {
        if (features.count != -5)
            std::abort();
        return 0;
    }
    if (features.count < 1 || features.count > fingers::kMaxMinutiae)
        std::abort();
    fingers::Template again;
    fingers::Encode(features, again);
    if (again != bytes)
        std::abort();
    const int self = fingers::Score(features, features);
    if (self < 0 || self > 1000)
        std::abort();
    // What a library keeps of it expands to the same features: the same score against itself.
    fingers::PackedNeighbours packed;
    fingers::PackNeighbours(features, packed);
    fingers::Features expanded;
    fingers::Expand(bytes, packed, expanded);
    if (fingers::Score(expanded, features) != self || fingers::Score(features, expanded) != self)
        std::abort();
    for (int i = 0; i < features.count; ++i)
        if (expanded.neighbours[size_t(i)].distance != features.neighbours[size_t(i)].distance ||
            expanded.neighbours[size_t(i)].near != features.neighbours[size_t(i)].near)
            std::abort();
    fingers::Features sets[2] = {features, features};
    fingers::Features merged;
    if (fingers::Merge(sets, 2, merged) &&
        (merged.count < 1 || merged.count > fingers::kMaxMinutiae))
        std::abort();
    return 0;
}
