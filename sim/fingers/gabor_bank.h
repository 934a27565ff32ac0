// Oriented band-pass kernels (even Gabor filters) for ridge growth and ridge enhancement.
#pragma once

#include <array>
#include <vector>

namespace fingers {

constexpr int kGaborOrientations = 32; // steps over half a turn

// Kernels for one ridge period, indexed by ridge orientation (0 .. pi in kGaborOrientations
// steps, angle from +x towards +y), each side x side floats row by row. Each kernel has zero
// sum and answers 1 to a unit cosine across the ridges.
struct GaborBank {
    int radius = 0, side = 0;
    std::array<std::vector<float>, kGaborOrientations> kernels;
};

// Banks are built once per (period, radius) and kept.
const GaborBank &GetGaborBank(float period, int radius);

// Index of the kernel nearest to ridge orientation `angle` (any real angle).
int GaborIndex(float angle);

} // namespace fingers
