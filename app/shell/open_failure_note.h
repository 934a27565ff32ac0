// The cause of the last failed open during one Open Device attempt, kept as the library
// reported it, and the line the failure message adds: missing, permission denied (the dialout
// group, the udev rule) or busy (another program holds it), each with what to do.
#pragma once

#include "module/open_failure.h"

#include <QString>

#include <optional>

class OpenFailureNote {
  public:
    // Call right after a failed PSOpenDeviceEx, on the same thread: the library keeps the
    // cause per thread until its next call. `port` is what the user chose ("Dev_COM3").
    void noteFailedOpen(int deviceType, const QString &port);
    // An open succeeded: a failure after it (a refused password) is not the port's.
    void forget() { failure_.reset(); }

    // The line for the failure message, in the dialog's language; empty when no open failed.
    QString line(bool chinese) const;

  private:
    std::optional<benchcore::OpenFailure> failure_;
};
