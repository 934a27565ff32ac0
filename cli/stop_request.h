// Ctrl+C and SIGTERM ask a running command to stop between two module commands, so that it can
// close the link and remove what it has not finished writing.
#pragma once

namespace cli {

void InstallStopHandlers();
bool StopRequested();
// A descriptor that polls readable once a stop was asked for (-1 before InstallStopHandlers or
// when it could not be made), so that a wait for other events needs no timeout to see a stop.
int StopNoticeFd();

} // namespace cli
