// Template bytes. Layout (little-endian):
//   0..3    magic "VFT1"
//   4       format version (1)
//   5       minutiae count (1 .. kMaxMinutiae)
//   6       image quality (0 .. 100)
//   7       0
//   8..11   CRC-32 of bytes 0..7 and 12..511
//   12..47  contact map: 18 rows of 16 bits, bit c of row r = block (c, r) shows finger
//   48..    4 bytes a minutia: x; y low 8 bits; bit 0 y bit 8, bit 1 bifurcation,
//           bits 2..7 quality; direction (256 steps a turn)
//   the rest 0
#include "fingers.h"

#include "extraction.h"

#include <algorithm>

namespace fingers {

namespace {

// Packs the features of a finger into a fixed-size byte block and reads them back. Encode clears
// the block, writes the fields and adds the checksum last. Decode checks everything before it
// touches its output, then unpacks the fields and has the neighbourhood data derived again, as the
// block does not carry it. Both sides share the offsets below and Crc32, so a layout change must
// be made in both.
constexpr uint8_t kMagic[4] = {'V', 'F', 'T', '1'};
constexpr uint8_t kVersion = 1;
constexpr int kCrcAt = 8, kContactAt = 12, kMinutiaeAt = kContactAt + 2 * kBlockRows;
static_assert(kMinutiaeAt + 4 * kMaxMinutiae <= kTemplateSize, "template overflows");

// Table-driven CRC-32 over the whole block except its own four bytes, so the result is the same
// before and after the checksum is stored.
uint32_t Crc32(const Template &t) {
    static const auto table = [] {
        std::array<uint32_t, 256> tab{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            tab[i] = c;
        }
        return tab;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (int i = 0; i < kTemplateSize; ++i) {
        if (i >= kCrcAt && i < kCrcAt + 4)
            continue;
        c = table[(c ^ t[size_t(i)]) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}

// Count, quality, contact map and minutiae of a template already found valid (entries past the
// count are left as they were).
void ReadMinutiae(const Template &bytes, Features &out) {
    out.count = std::min<int>(bytes[5], kMaxMinutiae);
    out.quality = bytes[6];
    for (int r = 0; r < kBlockRows; ++r)
        out.contact[size_t(r)] = uint16_t(bytes[size_t(kContactAt + 2 * r)] |
                                          (bytes[size_t(kContactAt + 2 * r + 1)] << 8));
    for (int i = 0; i < out.count; ++i) {
        Minutia &m = out.minutiae[size_t(i)];
        const uint8_t *p = &bytes[size_t(kMinutiaeAt + 4 * i)];
        m.x = p[0];
        m.y = int16_t(p[1] | ((p[2] & 1) << 8));
        m.kind = p[2] & 2 ? MinutiaKind::Bifurcation : MinutiaKind::Ending;
        m.quality = uint8_t(p[2] >> 2);
        m.angle = p[3];
    }
}

} // namespace

void Encode(const Features &f, Template &out) {
    out.fill(0);
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = kMagic[i];
    out[4] = kVersion;
    int count = 0;
    for (int i = 0; i < f.count && i < kMaxMinutiae; ++i) {
        const Minutia &m = f.minutiae[size_t(i)];
        if (m.x < 0 || m.x >= kWidth || m.y < 0 || m.y >= kHeight)
            continue;
        // The separate counter closes the gaps left by skipped minutiae, so the records stay
        // contiguous as Decode expects.
        uint8_t *p = &out[size_t(kMinutiaeAt + 4 * count++)];
        p[0] = uint8_t(m.x);
        p[1] = uint8_t(m.y & 0xFF);
        // For y = 300, a bifurcation and quality 40, p[1] is 44 and this byte is 1 + 2 + 160 =
        // 163. Decode gets back 256 + 44 = 300 and 163 >> 2 = 40. Quality keeps only its low six
        // bits.
        p[2] = uint8_t((m.y >> 8) | (m.kind == MinutiaKind::Bifurcation ? 2 : 0) |
                       ((m.quality & 63) << 2));
        p[3] = m.angle;
    }
    out[5] = uint8_t(count);
    out[6] = uint8_t(f.quality > 100 ? 100 : f.quality);
    for (int r = 0; r < kBlockRows; ++r) {
        out[size_t(kContactAt + 2 * r)] = uint8_t(f.contact[size_t(r)] & 0xFF);
        out[size_t(kContactAt + 2 * r + 1)] = uint8_t(f.contact[size_t(r)] >> 8);
    }
    // Has to come after every other write, because the checksum covers all the other bytes.
    uint32_t crc = Crc32(out);
    for (int i = 0; i < 4; ++i)
        out[size_t(kCrcAt + i)] = uint8_t(crc >> (8 * i));
}

bool Decode(const Template &bytes, Features &out) {
    for (int i = 0; i < 4; ++i)
        if (bytes[size_t(i)] != kMagic[i])
            return false;
    const int count = bytes[5];
    if (bytes[4] != kVersion || count < 1 || count > kMaxMinutiae || bytes[6] > 100 ||
        bytes[7] != 0)
        return false;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= uint32_t(bytes[size_t(kCrcAt + i)]) << (8 * i);
    if (stored != Crc32(bytes))
        return false;
    for (int i = kMinutiaeAt + 4 * count; i < kTemplateSize; ++i)
        if (bytes[size_t(i)] != 0)
            return false;

    for (int i = 0; i < count; ++i)
        if ((bytes[size_t(kMinutiaeAt + 4 * i + 1)] |
             ((bytes[size_t(kMinutiaeAt + 4 * i + 2)] & 1) << 8)) >= kHeight)
            return false;

    // Valid: only now is `out` written.
    ReadMinutiae(bytes, out);
    for (int i = count; i < kMaxMinutiae; ++i)
        out.minutiae[size_t(i)] = Minutia{};
    DeriveNeighbourhoods(out);
    return true;
}

void Expand(const Template &bytes, const PackedNeighbours &packed, Features &out) {
    ReadMinutiae(bytes, out);
    RestoreNeighbourhoods(out, packed);
}

} // namespace fingers
