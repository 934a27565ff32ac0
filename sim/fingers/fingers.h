// Synthetic finger engine of the virtual module: renders presses of synthetic fingers, extracts
// minutiae from any sensor image, packs them into template bytes and scores two sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fingers {

constexpr int kWidth = 256, kHeight = 288, kImageSize = kWidth * kHeight;
constexpr int kTemplateSize = 512;                   // bytes of one character set / template
using Image = std::array<uint8_t, kImageSize>;       // top row first, 0 black .. 255 white
using Template = std::array<uint8_t, kTemplateSize>; // the bytes the host uploads/downloads

// A score of at least this passes a match.
constexpr int kPassScore = 50;

// Module confirmation codes that Extract and Merge stand for.
constexpr int kCodeOk = 0;
constexpr int kCodeTooDisorderly = 6;
constexpr int kCodeTooFewPoints = 7;
constexpr int kCodeMergeFailed = 10;

// Most minutiae one set keeps (what fits into a template with its header and contact map).
constexpr int kMaxMinutiae = 100;
// Contact map: one bit per 16 x 16 pixel block of the image.
constexpr int kBlockSize = 16;
constexpr int kBlockCols = kWidth / kBlockSize, kBlockRows = kHeight / kBlockSize;

enum class MinutiaKind : uint8_t { Ending = 0, Bifurcation = 1 };

struct Minutia {
    int16_t x = 0, y = 0; // pixel position in the image
    uint8_t angle = 0;    // direction, 256 steps a full turn, from +x towards +y (y points down)
    MinutiaKind kind = MinutiaKind::Ending;
    uint8_t quality = 0; // 0..63
};

// Nearest neighbours of one minutia, measured in its own frame; derived, not stored.
constexpr int kNeighbours = 6;
struct Neighbourhood {
    std::array<float, kNeighbours> distance{};  // pixels
    std::array<uint8_t, kNeighbours> bearing{}; // angle to the neighbour minus own direction
    std::array<uint8_t, kNeighbours> turn{};    // neighbour's direction minus own direction
    std::array<uint8_t, kNeighbours> index{};   // which minutia the neighbour is
    int count = 0;                              // (angles in 256 steps a turn)
    // Coarse bins (distance x bearing) that the neighbours fall into, and those bins with
    // their adjacent ones: a quick test of whether two neighbourhoods can agree at all.
    std::array<uint64_t, 4> shape{}, near{};
};

// Minutiae of one image (best quality first), its finger area, and derived lookup data.
struct Features {
    int count = 0;
    std::array<Minutia, kMaxMinutiae> minutiae{};
    std::array<uint16_t, kBlockRows> contact{}; // bit c of row r: block (c, r) holds finger
    uint8_t quality = 0;                        // 0..100, overall image quality
    // Derived from the minutiae by Extract, Decode and Merge; speeds up Score.
    std::array<Neighbourhood, kMaxMinutiae> neighbours{};
};

// One press of finger `finger` (any uint32 >= 1): the same ridge pattern for the same finger,
// a varied press each time (position, rotation, pressure, noise) chosen by `press`. Deterministic.
Image RenderPress(uint32_t finger, uint32_t press);
// What the sensor sees with no finger on it (near-white with slight noise).
Image EmptySensor(uint32_t seed);
// True when the image holds enough fingerprint to capture (a module answers 2 otherwise).
bool HasFinger(const Image &image);
// Extracts the features of any 256x288 image (captured, rendered or downloaded by the host).
// Returns a module confirmation code: 0 ok, 6 too disorderly (ridge contrast without ridge
// flow, e.g. noise), 7 too few feature points (also an image without a finger, such as the
// empty sensor). On any code but 0, `out` is left empty (count 0).
int Extract(const Image &image, Features &out);
// Template bytes <-> features. Decode returns false for bytes that are not a valid template
// (e.g. all zero, random noise, wrong magic/checksum), leaving `out` untouched.
void Encode(const Features &features, Template &out);
bool Decode(const Template &bytes, Features &out);
// The part of the decoded features that takes a search for neighbours to find, compact (the
// neighbours of each minutia by index and bearing, 1 + 2 x 6 bytes a minutia): a library keeps
// this beside each template's bytes instead of the decoded features (11 KB).
using PackedNeighbours = std::vector<uint8_t>;
void PackNeighbours(const Features &features, PackedNeighbours &out);
// Exactly the features Decode gives for `bytes`, from its packed neighbours: `bytes` must be a
// template Decode accepted, and `packed` what PackNeighbours made of its features.
void Expand(const Template &bytes, const PackedNeighbours &packed, Features &out);
// Match score, symmetric-ish, 0..1000 scale: the same finger well above 50 (typ. 100+),
// different fingers well below 50 (mostly 0). Sets not made by Extract, Decode or Merge
// (counts out of range) score 0.
int Score(const Features &a, const Features &b);
// Merges 2 or 3 character sets (count) of one finger into one template; returns false when they
// do not come from one finger (module code 10), leaving `out` untouched. The later sets are
// aligned onto the first; the result keeps the first set's frame and at most kMaxMinutiae.
bool Merge(const Features *sets, int count, Features &out);

// Sensor images from files: 256 x 288, 8 bits a pixel, grey palette, 1078-byte header, bottom
// row first. Load also takes top-down files (negative height) and turns another palette into
// grey; it returns false (and leaves `image` untouched) for any other file.
bool LoadBmpImage(const std::string &path, Image &image);
// Writes the image as such a BMP file, whole or not at all (written to a temporary name first).
bool SaveBmpImage(const std::string &path, const Image &image);

} // namespace fingers
