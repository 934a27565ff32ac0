// The station test's notepad step: a pattern is written to a scratch page and read back, and the
// page's old contents are put back whenever the pattern may have been written (also after a
// refused or unanswered write, a dropped link, or a stop), opening the link again if it dropped.
// A page that cannot be put back is reported as unknown, with its old contents and the command
// that writes them back. While the pattern may be on the page its old contents are kept in a
// file (scratch_recovery.h), so that a run killed then is put right by the next one.
#pragma once

#include "station_link.h"
#include "station_steps.h"

namespace cli {

constexpr const char *kNotepadStep = "notepad";

void TestScratchPage(StationLink &link, int page, StationSteps &steps);

} // namespace cli
