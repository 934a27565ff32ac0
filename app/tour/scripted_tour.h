// The scripted tour of the main dialog.
#pragma once

#include <QString>

namespace pb {

struct TourOptions {
    QString outputFolder;
    int comIndex = 0;      // the answer to the serial-port question
    QString controlSocket; // the virtual module's control socket: places the enrolled finger
};

// Runs the tour; 0 when every step ran and every screenshot was written.
int RunTour(const TourOptions &options);

} // namespace pb
