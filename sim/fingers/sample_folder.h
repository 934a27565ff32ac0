// A sample folder of synthetic presses, named as PrintBench's sample collection names its images:
// sample s of finger f is "%05d%d.bmp" (finger number, then the sample index). Sample s of finger
// f is what the virtual module's sensor shows for finger f + 1, press s + 1, so an evaluation of
// the folder on the virtual module scores the module's own fingers.
#pragma once

#include <string>

namespace fingers {

constexpr int kMaxSampleFingers = 99999; // five digits of finger number
constexpr int kMaxSamplesPerFinger = 10; // one digit of sample index

// Writes fingers x samplesPerFinger BMP files into folder (which must exist); false on a write
// error.
bool WriteSampleFolder(const std::string &folder, int fingers, int samplesPerFinger);

} // namespace fingers
