// The old contents of a station test's scratch notepad page, kept in a file for as long as the
// test's pattern may be on the page. A run killed between writing the pattern and putting the
// page back cannot restore it itself; the next station test that finds that pattern on a
// scratch page puts the kept contents back first. The file is
// $XDG_CACHE_HOME/PrintBench/cli-scratch (beside the baud cache): one line per kept page,
// "<page> <the old contents as notepad text, 32 values>", written whole under a lock, since
// several stations may run on one computer.
#pragma once

#include "texts/notepad_text.h"

#include <optional>
#include <string>

namespace cli {

using ScratchPage = benchcore::NotepadPage;

// The pattern the test writes over `old`: every byte differs from what was there.
ScratchPage ScratchPattern(const ScratchPage &old);

// Keeps `old` as page's contents before the pattern is written. False when the file could not
// be written: a run killed from then on leaves the pattern with nothing to put back.
bool KeepScratchContents(int page, const ScratchPage &old);

// Forgets the kept `old` once the page holds it again.
void ForgetScratchContents(int page, const ScratchPage &old);

// The contents an earlier run kept for page whose pattern is `now`, the page as it reads now.
std::optional<ScratchPage> KeptScratchContents(int page, const ScratchPage &now);

// The file's path.
std::string ScratchRecoveryPath();

} // namespace cli
