/*
 * Renders virtual-module presses and saves them as BMP files, finger by finger, ending at the
 * first write that fails.
 */
#include "sample_folder_maker.h"

#include "fingers.h"

#include <cstdio>

namespace samples {

bool MakeSampleFolder(const std::string &folder, int fingers, int samplesPerFinger) {
    for (int f = 0; f < fingers; ++f)
        for (int s = 0; s < samplesPerFinger; ++s) {
            char name[32];
            // Finger 12, sample 3 gives "/000123.bmp"; the slash joins it to the folder.
            std::snprintf(name, sizeof name, "/%05d%d.bmp", f, s);
            const fingers::Image image =
                fingers::RenderPress(static_cast<uint32_t>(f + 1), static_cast<uint32_t>(s + 1));
            // Images written before the failure stay in the folder.
            if (!fingers::SaveBmpImage(folder + name, image))
                return false;
        }
    return true;
}

bool WriteEmptySensorImage(const std::string &path) {
    return fingers::SaveBmpImage(path, fingers::EmptySensor(1));
}

} // namespace samples
