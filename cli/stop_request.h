// Ctrl+C and SIGTERM ask a running command to stop between two module commands, so that it can
// close the link and remove what it has not finished writing. A transfer under way on an open
// module link (an image or template stream) ends at its next packet: the signal handler
// cancels it through the library (PSCancel is async-signal-safe), and the call returns -10.
#pragma once

#include <VantorAPIEx.h>

namespace cli {

void InstallStopHandlers();
bool StopRequested();
// A descriptor that polls readable once a stop was asked for (-1 before InstallStopHandlers or
// when it could not be made), so that a wait for other events needs no timeout to see a stop.
int StopNoticeFd();

// While it lives, a stop signal also cancels the transfer running on `handle`. It must go
// before the handle is closed: its destructor waits for a handler that is using the handle.
class StopCancelsTransfers {
  public:
    explicit StopCancelsTransfers(DeviceHandle handle);
    ~StopCancelsTransfers();
    StopCancelsTransfers(const StopCancelsTransfers &) = delete;
    StopCancelsTransfers &operator=(const StopCancelsTransfers &) = delete;

  private:
    int slot_ = -1; // -1: every slot was taken, the stop is seen between commands only
};

} // namespace cli
