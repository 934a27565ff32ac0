// Sensor images as 8-bit grey BMP files (256 x 288, 1078-byte header, bottom row first).
#include "fingers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fingers {

namespace {

constexpr int kHeaderSize = 54, kPaletteSize = 1024, kPixelsAt = kHeaderSize + kPaletteSize;
constexpr size_t kFileSize = size_t(kPixelsAt) + kImageSize;

uint32_t Le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}
void Put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

// Reads the first kFileSize bytes of a regular file. The open does not block (a FIFO without a
// writer), and anything but a regular file (a folder, /dev/zero) is refused.
static bool ReadHead(const std::string &path, std::vector<uint8_t> &file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    size_t got = 0;
    while (ok && got < file.size()) {
        const ssize_t n = ::read(fd, file.data() + got, file.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            got += size_t(n);
    }
    ::close(fd);
    return ok;
}

bool LoadBmpImage(const std::string &path, Image &image) {
    std::vector<uint8_t> file(kFileSize);
    if (!ReadHead(path, file))
        return false;
    const uint8_t *h = file.data();
    const int32_t height = int32_t(Le32(h + 22));
    if (h[0] != 'B' || h[1] != 'M' || Le32(h + 10) != uint32_t(kPixelsAt) || Le32(h + 14) != 40 ||
        Le32(h + 18) != uint32_t(kWidth) || (height != kHeight && height != -kHeight) ||
        Le16(h + 26) != 1 || Le16(h + 28) != 8 || Le32(h + 30) != 0)
        return false;
    // Grey through the palette, so that a file with another palette still looks right.
    std::array<uint8_t, 256> grey;
    for (int i = 0; i < 256; ++i) {
        const uint8_t *e = h + kHeaderSize + 4 * i; // blue, green, red, 0
        grey[size_t(i)] = uint8_t((e[2] * 299 + e[1] * 587 + e[0] * 114 + 500) / 1000);
    }
    for (int row = 0; row < kHeight; ++row) {
        // Positive height: the bottom row comes first.
        int y = height > 0 ? kHeight - 1 - row : row;
        const uint8_t *src = h + kPixelsAt + size_t(row) * kWidth;
        for (int x = 0; x < kWidth; ++x)
            image[size_t(y) * kWidth + x] = grey[src[x]];
    }
    return true;
}

bool SaveBmpImage(const std::string &path, const Image &image) {
    std::vector<uint8_t> file(kFileSize, 0);
    uint8_t *h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, uint32_t(kFileSize));
    Put32(h + 10, kPixelsAt);
    Put32(h + 14, 40);
    Put32(h + 18, kWidth);
    Put32(h + 22, kHeight);
    h[26] = 1;
    h[28] = 8;
    for (int i = 0; i < 256; ++i)
        h[kHeaderSize + 4 * i] = h[kHeaderSize + 4 * i + 1] = h[kHeaderSize + 4 * i + 2] =
            uint8_t(i);
    for (int row = 0; row < kHeight; ++row)
        std::copy_n(&image[size_t(kHeight - 1 - row) * kWidth], kWidth,
                    h + kPixelsAt + size_t(row) * kWidth);
    // Whole file or none: write a temporary file beside the target, then rename it (a symbolic
    // link at the target is replaced, never written through). The temporary file is created
    // exclusively, so a name planted beforehand, a link included, is skipped, never opened.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < file.size()) {
        const ssize_t n = ::write(fd, file.data() + done, file.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const bool synced = done == file.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    // The rename survives a power cut once the folder is synced.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool folder_synced = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    return folder_synced;
}

} // namespace fingers
