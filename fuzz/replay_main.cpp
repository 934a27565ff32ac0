// Runs a fuzz target without libFuzzer: every file named on the command line (a folder stands
// for the files in it, its corpus), then a number of inputs from a seeded generator that
// favours frame-like bytes (--generated=N, default 20000). This keeps the targets exercised
// (under the sanitizers) in every test run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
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
        const uint8_t head[] = {
            0xEF,           0x01, 0xFF, 0xFF, 0xFF, 0xFF, ids[random() % 4], uint8_t(length >> 8),
            uint8_t(length)};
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

std::vector<std::string> InputFiles(const std::string &name) {
    std::vector<std::string> files;
    if (std::filesystem::is_directory(name)) {
        for (const auto &entry : std::filesystem::directory_iterator(name))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(name);
    }
    return files;
}

} // namespace

int main(int argc, char **argv) {
    int files = 0;
    int runs = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--generated=", 12) == 0) {
            runs = std::atoi(argv[i] + 12);
            continue;
        }
        const std::vector<std::string> inputs = InputFiles(argv[i]);
        if (inputs.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", argv[i]);
            return 1;
        }
        for (const std::string &file : inputs) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
    }
    std::mt19937 random(20261218);
    for (int run = 0; run < runs; ++run) {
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
    std::printf("%d files and %d generated inputs passed\n", files, runs);
    return 0;
}
