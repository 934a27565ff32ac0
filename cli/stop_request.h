// Ctrl+C and SIGTERM ask a running command to stop between two module commands, so that it can
// close the link and remove what it has not finished writing.
#pragma once

namespace cli {

void InstallStopHandlers();
bool StopRequested();

} // namespace cli
