#include "bench_settings.h"

#include "../resources/texts.h"
#include "ini_file.h"
#include "user_file_places.h"

#include <QList>
#include <array>

namespace pb {

namespace {

// The longest title and product name shown.
constexpr int kTextLimit = 79;
constexpr int kLastSensorType = 3;

int SensorTypeOf(const IniFile &settings) {
    const int sensorType = settings.readInt("UserSetting", "SensorType", 0);
    return (sensorType < 0 || sensorType > kLastSensorType) ? 0 : sensorType;
}

int TempPathModeOf(const IniFile &settings) {
    const int mode = settings.readInt("UserSetting", "TempBmpPath", 0);
    return (mode == 0 || mode == 1) ? mode : 1;
}

// Writes the keys (section, key, value) into the settings file the program writes; false with
// the reason in *error at the first that fails.
bool WriteSettings(const QList<std::array<QString, 3>> &keys, QString *error) {
    if (!PrepareUserFileWrite(UserFile::Settings, error))
        return false;
    IniFile settings(UserFileToWrite(UserFile::Settings));
    for (const auto &[section, key, value] : keys)
        if (!settings.writeString(section, key, value)) {
            *error = settings.error();
            return false;
        }
    return true;
}

} // namespace

bool BenchSettings::Present() {
    return IniFile(UserFileToRead(UserFile::Settings)).exists();
}

std::optional<BenchSettings::Values> BenchSettings::Load(const QString &builtInTitle) {
    const IniFile settings(UserFileToRead(UserFile::Settings));
    if (!settings.exists())
        return std::nullopt;
    Values values;
    values.title = settings.readString("UserInfo", "Title", builtInTitle).left(kTextLimit);
    values.product =
        settings.readString("UserInfo", "HardwareInfo", kDefaultHardwareInfo).left(kTextLimit);
    values.sensorType = SensorTypeOf(settings);
    values.tempPathMode = TempPathModeOf(settings);
    return values;
}

bool BenchSettings::Reset(const QString &builtInTitle, QString *error) {
    return WriteSettings({{"UserInfo", "Title", builtInTitle},
                          {"UserInfo", "HardwareInfo", kDefaultHardwareInfo},
                          {"UserSetting", "SensorType", "0"},
                          {"UserSetting", "TempBmpPath", "1"}},
                         error);
}

bool BenchSettings::Save(int sensorType, int tempPathMode, QString *error) {
    const IniFile current(UserFileToRead(UserFile::Settings));
    if (!current.exists())
        return true;
    // An installed program that reads the system's settings (or those beside the program) does
    // not copy them into the user's folder just to store the values it read from them.
    if (current.path() != UserFileToWrite(UserFile::Settings) &&
        SensorTypeOf(current) == sensorType && TempPathModeOf(current) == tempPathMode)
        return true;
    return WriteSettings({{"UserSetting", "SensorType", QString::number(sensorType)},
                          {"UserSetting", "TempBmpPath", QString::number(tempPathMode)}},
                         error);
}

} // namespace pb
