// Runs a fuzz target without libFuzzer: every file named on the command line, then a fixed
// number of inputs from a seeded generator that favours frame-like bytes. This keeps the
// targets exercised (under the sanitizers) in every test run.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++files;
    }
    std::mt19937 random(20261218);
    const int kRuns = 20000;
    for (int run = 0; run < kRuns; ++run) {
        std::vector<uint8_t> bytes(random() % 1200);
        for (size_t i = 0; i < bytes.size(); ++i) {
            switch (random() % 8) {
            case 0: bytes[i] = 0xEF; break;
            case 1: bytes[i] = 0x01; break;
            case 2: bytes[i] = uint8_t(random() % 9); break;
            default: bytes[i] = uint8_t(random());
            }
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%d files and %d generated inputs passed\n", files, kRuns);
    return 0;
}
