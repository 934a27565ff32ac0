// Arbitrary files given to PSGetImgDataFromBMP, for a serial and a USB handle. A file is read
// exactly when it holds every pixel; then the image is the file's pixels (USB) or the 36,864
// packed bytes of them (serial), and nothing is written past that. A refused file leaves the
// caller's buffer untouched. When the first byte is odd the target stretches the input to
// about the size of a whole file (a byte short, exact or over), which a fuzzer rarely makes.
#include "core/library_state.h"
#include "temp_files.h"

#include <VantorAPIEx.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kHeader = 1078, kPixels = 73728, kPacked = 36864, kGuard = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) && !file.empty()) {
        const size_t want = kHeader + kPixels - 1 + (data[0] >> 1) % 3;
        for (size_t i = file.size(); i < want; ++i)
            file.push_back(uint8_t(file[i % (size - 1)] + i / 251));
    }
    const std::string path = fuzzing::WriteTempFile("image.bmp", file.data(), file.size());
    const bool whole = file.size() >= kHeader + kPixels;
    vantor::Link link;
    link.kind = (data[0] & 2) ? vantor::LinkKind::Serial : vantor::LinkKind::Usb;
    std::vector<uint8_t> image(kPixels + kGuard, 0x5C);
    int length = -1;
    const int r = PSGetImgDataFromBMP(&link, path.c_str(), image.data(), &length);
    if (!whole) {
        if (r != -7 || length != -1)
            std::abort();
        for (uint8_t byte : image)
            if (byte != 0x5C)
                std::abort();
        return 0;
    }
    if (r != 0)
        std::abort();
    const size_t used = link.isSerial() ? kPacked : kPixels;
    if (link.isSerial() && length != int(kPacked))
        std::abort();
    if (!link.isSerial() && std::memcmp(image.data(), file.data() + kHeader, kPixels) != 0)
        std::abort();
    for (size_t i = used; i < image.size(); ++i)
        if (image[i] != 0x5C)
            std::abort();
    return 0;
}
