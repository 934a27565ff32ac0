#include "sample_folder.h"

#include "fingers.h"

#include <cstdio>

namespace fingers {

bool WriteSampleFolder(const std::string &folder, int fingers, int samplesPerFinger) {
    for (int f = 0; f < fingers; ++f)
        for (int s = 0; s < samplesPerFinger; ++s) {
            char name[32];
            std::snprintf(name, sizeof name, "/%05d%d.bmp", f, s);
            const Image image =
                RenderPress(static_cast<uint32_t>(f + 1), static_cast<uint32_t>(s + 1));
            if (!SaveBmpImage(folder + name, image))
                return false;
        }
    return true;
}

} // namespace fingers
