#include "open_failure_note.h"

#include <VantorAPIEx.h>

void OpenFailureNote::noteFailedOpen(int deviceType, const QString &port) {
    failure_ =
        benchcore::OpenFailure{static_cast<benchcore::OpenLink>(deviceType), port.toStdString(),
                               PSGetLastSystemError(), PSGetLastErrorText()};
}

QString OpenFailureNote::line(bool chinese) const {
    if (!failure_)
        return {};
    return QString::fromStdString(benchcore::OpenFailureText(*failure_, chinese));
}
