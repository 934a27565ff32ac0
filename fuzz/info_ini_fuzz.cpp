// Arbitrary info.ini files, read and written as the program does at start-up. Reads never
// fail; writing a key gives back exactly that value on the next read, and leaves the values of
// the other keys the program reads as they were.
#include "ini_file.h"
#include "temp_files.h"

#include <cstdlib>

namespace {

struct Key {
    const char *section, *key;
};
constexpr Key kKeys[] = {{"UserInfo", "Title"},
                         {"UserInfo", "HardwareInfo"},
                         {"UserSetting", "SensorType"},
                         {"UserSetting", "TempBmpPath"},
                         {"UserSetting", "ModulePassword"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::string path = fuzzing::WriteTempFile("info.ini", data + 1, size - 1);
    pb::IniFile ini(QString::fromStdString(path));
    const QString missing = QStringLiteral("\x01missing");
    QString before[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        before[i] = ini.readString(kKeys[i].section, kKeys[i].key, missing);
        ini.readInt(kKeys[i].section, kKeys[i].key, -1);
    }
    // The first byte picks the key to write and the number it gets.
    const size_t changed = data[0] % std::size(kKeys);
    const QString value = QString::number(data[0] / 5);
    if (!ini.writeString(kKeys[changed].section, kKeys[changed].key, value))
        std::abort();
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const QString after = ini.readString(kKeys[i].section, kKeys[i].key, missing);
        if (after != (i == changed ? value : before[i]))
            std::abort();
    }
    if (ini.readInt(kKeys[changed].section, kKeys[changed].key, -1) != data[0] / 5)
        std::abort();
    return 0;
}
