// Writes presses of synthetic fingers side by side as one grey PGM picture:
//   fingers_sheet OUT.pgm FINGER... [--presses N]
#include "fingers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Renders the whole sheet in memory before the output is opened. Returns 2 for unusable arguments
// and 1 when the picture cannot be written.
int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.pgm FINGER... [--presses N]\n", argv[0]);
        return 2;
    }
    std::vector<uint32_t> fingerList;
    int presses = 3;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--presses") == 0 && i + 1 < argc) {
            presses = std::atoi(argv[++i]);
            continue;
        }
        fingerList.push_back(uint32_t(std::strtoul(argv[i], nullptr, 10)));
    }
    if (fingerList.empty() || presses < 1 || presses > 16) {
        std::fprintf(stderr, "need at least one finger and 1 to 16 presses\n");
        return 2;
    }
    const int gap = 8;
    // A gap surrounds each press, outer edges included, so there is one gap more than there are
    // presses: the default 3 presses give 3 * kWidth + 32 pixels.
    const int width = presses * fingers::kWidth + (presses + 1) * gap;
    const int height = int(fingerList.size()) * fingers::kHeight + int(fingerList.size() + 1) * gap;
    std::vector<uint8_t> sheet(size_t(width) * height, 255);
    for (size_t f = 0; f < fingerList.size(); ++f)
        for (int p = 0; p < presses; ++p) {
            // Press numbers start at 1, so the columns show presses 1 to N from left to right.
            fingers::Image image = fingers::RenderPress(fingerList[f], uint32_t(p + 1));
            int left = gap + p * (fingers::kWidth + gap);
            int top = gap + int(f) * (fingers::kHeight + gap);
            // A sheet row is longer than a press row, so the press is copied row by row.
            for (int y = 0; y < fingers::kHeight; ++y)
                std::memcpy(&sheet[size_t(top + y) * width + left],
                            &image[size_t(y) * fingers::kWidth], fingers::kWidth);
        }
    // The picture is written under a temporary name and takes its final name only once complete.
    std::string tmp = std::string(argv[1]) + ".part";
    FILE *out = std::fopen(tmp.c_str(), "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "P5\n%d %d\n255\n", width, height);
    bool ok = std::fwrite(sheet.data(), 1, sheet.size(), out) == sheet.size();
    // fclose stands before the && so that it runs even after a short write; it also reports a
    // failure to flush the last buffered bytes.
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
