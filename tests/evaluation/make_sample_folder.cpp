// make_sample_folder DIR FINGERS SAMPLES: a sample folder of virtual-module presses.
#include "sample_folder_maker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Two exit codes are kept apart: 2 for bad arguments, 1 for images that could not be written.
int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR FINGERS SAMPLES(1..10)\n", argv[0]);
        return 2;
    }
    const int fingers = std::atoi(argv[2]), perFinger = std::atoi(argv[3]);
    // atoi turns text that is no number into 0, so the lower bounds refuse that too.
    if (fingers < 1 || fingers > 99999 || perFinger < 1 || perFinger > 10) {
        std::fprintf(stderr, "FINGERS must be 1..99999 and SAMPLES 1..10\n");
        return 2;
    }
    // An error here is not examined; a folder that cannot be used makes the image writes below
    // fail.
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (!samples::MakeSampleFolder(argv[1], fingers, perFinger)) {
        std::fprintf(stderr, "cannot write the images into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
