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

namespace {

// A few frames with valid checksums (answers, data and last-data packets of any length up to
// the largest), sometimes with noise between them, so the targets reach their accepting paths.
std::vector<uint8_t> WellFormedFrames(std::mt19937 &random) {
    std::vector<uint8_t> bytes;
    const uint8_t ids[] = {0x01, 0x02, 0x07, 0x08};
    for (int frames = 1 + random() % 4; frames > 0; --frames) {
        for (int noise = random() % 3; noise > 0; --noise)
            bytes.push_back(uint8_t(random()));
        const size_t payload = random() % 4 == 0 ? random() % 400 : random() % 140;
        const size_t length = payload + 2;
        const uint8_t head[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, ids[random() % 4],
                                uint8_t(length >> 8), uint8_t(length)};
        bytes.insert(bytes.end(), head, head + 9);
        unsigned sum = head[6] + head[7] + head[8];
        for (size_t i = 0; i < payload; ++i) {
            bytes.push_back(uint8_t(random()));
            sum += bytes.back();
        }
        bytes.push_back(uint8_t(sum >> 8));
        bytes.push_back(uint8_t(sum));
    }
    return bytes;
}

} // namespace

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
        std::vector<uint8_t> bytes =
            run % 2 ? WellFormedFrames(random) : std::vector<uint8_t>(random() % 1200);
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (run % 2 && random() % 64 != 0)
                continue; // a frame stream with a few damaged bytes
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
