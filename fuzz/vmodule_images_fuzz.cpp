// Arbitrary files in the virtual module's --images folder. The folder loads exactly when the
// file is a sensor image, and a loaded image saves and loads back unchanged. A whole image file
// is 74,806 bytes, more than a fuzzer likes to make: when the first byte is odd the target
// stretches the rest of the input to about that size (a byte short, exact or a byte over), so
// the header checks and the pixel rows are both reached.
#include "sensor.h"
#include "temp_files.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {
constexpr size_t kFileSize = 1078 + fingers::kImageSize;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) && !file.empty()) {
        const size_t want = kFileSize - 1 + (data[0] >> 1) % 3;
        for (size_t i = file.size(); i < want; ++i)
            file.push_back(file[i % (size - 1)]);
    }
    static const std::string folder = fuzzing::TempFolder() + "/images";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/press.bmp";
    {
        const std::string written =
            fuzzing::WriteTempFile("images/press.bmp", file.data(), file.size());
        if (written != path)
            std::abort();
    }
    fingers::Image image;
    image.fill(7);
    const bool loaded = fingers::LoadBmpImage(path, image);
    vmodule::Sensor sensor;
    if (sensor.LoadImages(folder).empty() != loaded)
        std::abort();
    if (!loaded) {
        for (uint8_t pixel : image)
            if (pixel != 7)
                std::abort(); // a refused file leaves the image untouched
        return 0;
    }
    const std::string copy = fuzzing::TempFolder() + "/copy.bmp";
    fingers::Image again;
    if (!fingers::SaveBmpImage(copy, image) || !fingers::LoadBmpImage(copy, again) ||
        again != image)
        std::abort();
    return 0;
}
