/*
 * Gives the image tests a temporary folder, repeatable image data, plain file reading and writing,
 * little-endian field access and a way to run a program. Setup that fails throws, which ends the
 * test, while cleanup ignores errors.
 */
#include "image_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace image_tests {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantor-images-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
    // the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so sorting makes comparison with an expected list
    // possible.
    std::sort(names.begin(), names.end());
    return names;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
    // The standard fixes this engine's output for a given seed, so the bytes are the same on each
    // run.
    std::mt19937 engine(seed);
    Bytes bytes(size);
    for (auto &b : bytes)
        b = static_cast<uint8_t>(engine());
    return bytes;
}

Bytes ReversedRows(const Bytes &image) {
    Bytes reversed(image.size());
    // Expects a full image of 288 rows; a smaller one would be read past its end.
    for (int r = 0; r < kHeight; ++r)
        std::copy_n(Row(image, r), kWidth, reversed.data() + (kHeight - 1 - r) * kWidth);
    return reversed;
}

Bytes ReadFile(const std::string &path) {
    // A file that cannot be opened gives an empty result, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

uint32_t Le32(const Bytes &data, size_t offset) {
    // Each byte is widened before the shift, so a high byte of 80h or more does not land in a sign
    // bit. An offset too near the end throws.
    return uint32_t{data.at(offset)} | uint32_t{data.at(offset + 1)} << 8 |
           uint32_t{data.at(offset + 2)} << 16 | uint32_t{data.at(offset + 3)} << 24;
}

uint16_t Le16(const Bytes &data, size_t offset) {
    return static_cast<uint16_t>(data.at(offset) | data.at(offset + 1) << 8);
}

int RunProgram(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const auto &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // execv does not search PATH, so the first argument must be a path to the program. It
        // returns only on failure, and the child then exits with 127.
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace image_tests
