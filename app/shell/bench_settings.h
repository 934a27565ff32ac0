// info.ini: the window title and product name the dialog shows, the sensor type and where the
// temporary image goes. Read by the rule of user_file_places.h, written to the user's copy.
#pragma once

#include <QString>
#include <optional>

namespace pb {

class BenchSettings {
  public:
    struct Values {
        QString title;   // the window title (at most kTextLimit characters)
        QString product; // the product name of the welcome text
        int sensorType = 0;
        int tempPathMode = 1; // 1 = beside the program, 0 = the per-user cache folder
    };

    // True when there is a settings file to read.
    static bool Present();
    // The values of the settings file read now; nothing when there is none. builtInTitle
    // stands for a missing title.
    static std::optional<Values> Load(const QString &builtInTitle);
    // Writes the built-in values; false with the reason in *error.
    static bool Reset(const QString &builtInTitle, QString *error);
    // Stores the sensor type and the temporary-image place. Nothing is written without a
    // settings file, nor when a file read from the system's or the program's folder holds the
    // values already. False with the reason in *error.
    static bool Save(int sensorType, int tempPathMode, QString *error);
};

} // namespace pb
