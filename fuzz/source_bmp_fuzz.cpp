// Arbitrary files as the 225 x 313 source images of the image converter. A file is refused, or
// gives 225 x 313 pixels that convert to a 256 x 288 image and a BMP file of exactly the
// module's layout holding those pixels. Whole source files are 72,442 (8 bits) or 281,754
// bytes (32 bits): when the first byte is odd the target stretches the input to about one of
// those sizes, so the pixel reading is reached as well as the header checks.
#include "images/grey_bmp.h"
#include "images/source_bmp.h"
#include "images/source_convert.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kEightBitSize = 1078 + 228 * 313, kWideSize = 54 + 900 * 313;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) && !file.empty()) {
        const size_t want = ((data[0] & 2) ? kWideSize : kEightBitSize) - 1 + (data[0] >> 2) % 3;
        for (size_t i = file.size(); i < want; ++i)
            file.push_back(uint8_t(file[i % (size - 1)] ^ (i >> 8)));
    }
    benchcore::SourceImage source;
    const benchcore::SourceLoad result = benchcore::DecodeSourceBmp(file, source);
    if (result != benchcore::SourceLoad::Ok)
        return 0;
    if (source.width != benchcore::kSourceWidth || source.height != benchcore::kSourceHeight ||
        source.pixels.size() != size_t(benchcore::kSourceWidth) * benchcore::kSourceHeight)
        std::abort();
    const std::vector<uint8_t> image = benchcore::ConvertSourceImage(source.pixels);
    if (image.size() != size_t(benchcore::kImageWidth) * benchcore::kImageHeight)
        std::abort();
    const std::vector<uint8_t> bmp =
        benchcore::EncodeGreyBmp(image, benchcore::kImageWidth, benchcore::kImageHeight);
    if (bmp.size() != 1078 + image.size())
        std::abort();
    // Rows bottom row first: the file's last row is the image's first.
    const size_t last = bmp.size() - benchcore::kImageWidth;
    if (std::memcmp(bmp.data() + last, image.data(), benchcore::kImageWidth) != 0)
        std::abort();
    return 0;
}
