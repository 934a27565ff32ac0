// The sensor types a bench can be set to, and what each one means for templates and enrollment.
// The template length is what the library is told (PSSetCharLen) and what template files are
// cut into.
#pragma once

#include <string_view>

namespace benchcore {

struct SensorType {
    std::string_view key;  // the command line's name: normal, aes1711, type1, type2
    std::string_view item; // the name the program's sensor type box shows
    int templateLength;    // bytes per template
    int captureCount;      // finger presses per enrollment
    int bufferCount;       // character buffers the presses cycle through
    bool enrollCapture;    // capture with the enrollment capture command
};

constexpr int kSensorTypeCount = 4;

// The type at index 0..3 of the program's box; any other index gives the normal sensor.
const SensorType &SensorTypeAt(int index);

// The type with that command-line key, or nullptr.
const SensorType *FindSensorType(std::string_view key);

} // namespace benchcore
