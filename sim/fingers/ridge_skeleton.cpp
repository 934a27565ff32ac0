// Ridges from grey levels: Gabor filtering along the local orientation, the sign of the answer
// as ridge or valley, then thinning to centre lines.
#include "extraction.h"

#include "gabor_bank.h"

#include <algorithm>

namespace fingers {

namespace {

constexpr float kRidgePeriod = 9.0f; // about 500 dpi
constexpr int kGaborRadius = 6;
constexpr int kPad = kGaborRadius;
constexpr int kPaddedWidth = kWidth + 2 * kPad, kPaddedHeight = kHeight + 2 * kPad;

} // namespace

Skeleton RidgeSkeleton(const Image &image, const ForegroundMask &mask,
                       const OrientationField &field) {
    // Grey levels with the edge rows and columns repeated, so that every kernel fits.
    std::vector<float> padded(size_t(kPaddedWidth) * kPaddedHeight);
    for (int y = 0; y < kPaddedHeight; ++y) {
        int sy = std::clamp(y - kPad, 0, kHeight - 1);
        for (int x = 0; x < kPaddedWidth; ++x) {
            int sx = std::clamp(x - kPad, 0, kWidth - 1);
            padded[size_t(y) * kPaddedWidth + x] = image[size_t(sy) * kWidth + sx];
        }
    }
    const GaborBank &bank = GetGaborBank(kRidgePeriod, kGaborRadius);
    const int side = bank.side;
    std::vector<uint8_t> ridges(kImageSize, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!mask.Pixel(x, y))
                continue;
            const float *k =
                bank.kernels[size_t(GaborIndex(field.AngleAt(x + 0.5f, y + 0.5f)))].data();
            const float *src = &padded[size_t(y) * kPaddedWidth + x];
            float sum = 0;
            for (int r = 0; r < side; ++r, src += kPaddedWidth, k += side)
                for (int c = 0; c < side; ++c)
                    sum += k[c] * src[c];
            // Ridges are dark: the kernel's bright centre answers them negatively.
            ridges[size_t(y) * kWidth + x] = sum < 0;
        }
    Thin(ridges);
    return ridges;
}

} // namespace fingers
