// One function per command; each checks its options, opens the module if it needs one, and
// fills the report.
#pragma once

#include "command_context.h"

#include <string>
#include <vector>

namespace cli {

void RunPorts(CommandContext &ctx);
void RunOpen(CommandContext &ctx);
void RunInfo(CommandContext &ctx);
void RunCapture(CommandContext &ctx);
void RunEnroll(CommandContext &ctx);
void RunCollect(CommandContext &ctx);
void RunDownloadImage(CommandContext &ctx);
void RunMatch(CommandContext &ctx);
void RunSearch(CommandContext &ctx);
void RunList(CommandContext &ctx);
void RunDelete(CommandContext &ctx);
void RunEmpty(CommandContext &ctx);
void RunCount(CommandContext &ctx);
void RunRandom(CommandContext &ctx);
void RunUploadTemplate(CommandContext &ctx);
void RunDownloadTemplate(CommandContext &ctx);
void RunSaveLibrary(CommandContext &ctx);
void RunLoadLibrary(CommandContext &ctx);
void RunNotepadRead(CommandContext &ctx);
void RunNotepadWrite(CommandContext &ctx);
void RunSet(CommandContext &ctx);
void RunConvert(CommandContext &ctx);
void RunTrace(CommandContext &ctx);
void RunBurn(CommandContext &ctx);
void RunStationTest(CommandContext &ctx);
// test with several --usb-port fixtures or --watch (station_fixtures.cpp).
void RunStationFixtures(CommandContext &ctx);
void RunEvaluate(CommandContext &ctx);
void RunResultsList(CommandContext &ctx);
void RunResultsExport(CommandContext &ctx);
void RunResultsReport(CommandContext &ctx);
void RunResultsSync(CommandContext &ctx);
// evaluate compare: the report folders named after "compare".
void RunEvaluateCompare(CommandContext &ctx, const std::vector<std::string> &folders);

} // namespace cli
