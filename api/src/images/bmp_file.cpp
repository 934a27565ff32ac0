// PSImgData2BMP and PSGetImgDataFromBMP: images to and from BMP files.
#include "core/library_state.h"
#include "files/atomic_file.h"
#include "files/regular_file.h"
#include "images/bmp_format.h"
#include "images/image_results.h"

#include <VantorAPIEx.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>

namespace vantor {
namespace {

// Reads the 73,728 pixel bytes that follow the 1078-byte header, ignoring the header itself.
// False when the file cannot be opened, is not a regular file, or ends before the last pixel.
bool ReadBmpPixels(const char *path, uint8_t *pixels) {
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < kFullImageBytes) {
        ssize_t got = pread(fd, pixels + done, kFullImageBytes - done,
                            static_cast<off_t>(kBmpHeaderBytes + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ok = false;
        else
            done += static_cast<size_t>(got);
    }
    close(fd);
    return ok;
}

} // namespace
} // namespace vantor

int PSImgData2BMP(const unsigned char *image, const char *path) {
    using namespace vantor;
    if (image == nullptr || path == nullptr)
        return kImageFileNotCreated;

    std::unique_ptr<uint8_t[]> bmp(new (std::nothrow) uint8_t[kBmpBytes]);
    if (!bmp)
        return kImageNoMemory;
    if (UsesPackedImages(ImageLayoutKind())) {
        std::unique_ptr<uint8_t[]> full(new (std::nothrow) uint8_t[kFullImageBytes]);
        if (!full)
            return kImageNoMemory;
        ExpandPackedImage(image, full.get());
        BuildBmp(full.get(), bmp.get());
    } else {
        BuildBmp(image, bmp.get());
    }
    return WriteFileAtomically(path, bmp.get(), kBmpBytes) ? kImageOk : kImageFileNotCreated;
}

int PSGetImgDataFromBMP(DeviceHandle h, const char *path, unsigned char *image, int *length) {
    using namespace vantor;
    Link *link = LinkOf(h);
    if (link == nullptr || path == nullptr || image == nullptr)
        return kImageFileNotRead;

    // Read into a buffer of our own, so that a short file leaves the caller's image untouched.
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[kFullImageBytes]);
    if (!pixels)
        return kImageNoMemory;
    if (!ReadBmpPixels(path, pixels.get()))
        return kImageFileNotRead;
    SetImageLayoutKind(link->kind);

    if (!UsesPackedImages(link->kind)) {
        // Rows stay in file order, bottom row first; a USB image download reverses them.
        std::memcpy(image, pixels.get(), kFullImageBytes);
        return kImageOk;
    }
    std::unique_ptr<uint8_t[]> topFirst(new (std::nothrow) uint8_t[kFullImageBytes]);
    if (!topFirst)
        return kImageNoMemory;
    ReverseImageRows(pixels.get(), topFirst.get());
    PackFullImage(topFirst.get(), image);
    if (length != nullptr)
        *length = static_cast<int>(kPackedImageBytes);
    return kImageOk;
}
