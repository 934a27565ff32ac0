// Writes a sample folder of virtual-module presses, named as the sample collection dialog names
// them: sample s of finger f is "%05d%d.bmp". The images are the presses the virtual module's
// sensor shows for its finger f + 1, press s + 1.
#pragma once

#include <string>

namespace samples {

// Writes fingers x samplesPerFinger files into folder (which must exist); false on a write error.
bool MakeSampleFolder(const std::string &folder, int fingers, int samplesPerFinger);

// Writes what the sensor shows with no finger on it: an image the module cannot extract.
bool WriteEmptySensorImage(const std::string &path);

} // namespace samples
