/*
 * One constant table serves lookup by index and by key, and callers get references or pointers
 * into it that stay valid while the program runs.
 */
#include "templates/sensor_types.h"

namespace benchcore {

namespace {

// The position is the index SensorTypeAt takes, and the first entry is its fallback.
constexpr SensorType kSensorTypes[kSensorTypeCount] = {
    {"normal", "Normal Sensor", 512, 2, 2, false},
    {"aes1711", "AES1711", 1024, 4, 4, false},
    {"type1", "TYPE1", 512, 2, 2, true},
    {"type2", "TYPE2", 1024, 6, 3, false},
};

} // namespace

const SensorType &SensorTypeAt(int index) {
    return index >= 0 && index < kSensorTypeCount ? kSensorTypes[index] : kSensorTypes[0];
}

const SensorType *FindSensorType(std::string_view key) {
    for (const SensorType &type : kSensorTypes)
        if (type.key == key)
            return &type;
    return nullptr;
}

} // namespace benchcore
