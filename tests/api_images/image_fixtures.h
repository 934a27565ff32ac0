// Images, files and folders shared by the image tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace image_tests {

inline constexpr int kWidth = 256;
inline constexpr int kHeight = 288;
inline constexpr size_t kFullBytes = 73728;
inline constexpr size_t kPackedBytes = 36864;
inline constexpr size_t kHeaderBytes = 1078;
inline constexpr size_t kBmpBytes = 74806;

using Bytes = std::vector<uint8_t>;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

// Pseudo-random bytes of a fixed seed: every row and column differs from its neighbours.
Bytes RandomBytes(size_t size, uint32_t seed);

// Row r of a full image (top row first).
inline const uint8_t *Row(const Bytes &image, int r) {
    return image.data() + r * kWidth;
}

// The image with its rows in reverse order, computed here independently of the library.
Bytes ReversedRows(const Bytes &image);

Bytes ReadFile(const std::string &path);
void WriteFile(const std::string &path, const Bytes &data);

uint32_t Le32(const Bytes &data, size_t offset);
uint16_t Le16(const Bytes &data, size_t offset);

// Runs a program with arguments and waits for it; its exit status, or -1 when it did not exit.
int RunProgram(const std::vector<std::string> &argv);

} // namespace image_tests
