// The evaluation report's plots come from a program of their own, printbench-plots (Qt Charts),
// so that printbench-cli needs no widget toolkit. It is optional: where it is not installed or
// fails, the report goes without plots.
#pragma once

#include "evaluation/report_files.h"

#include <string>
#include <vector>

namespace cli {

// The plots program's name, looked for beside this program's executable, then on PATH.
inline constexpr char kPlotsProgram[] = "printbench-plots";

// Runs printbench-plots on a report folder that already holds scores.csv and summary.json
// (without a shell: execv with the folder as its one argument) and collects the plots it wrote.
// False with a one-line reason when it is not there, fails or overruns its time limit.
bool DrawReportPlots(const std::string &folder, std::vector<benchcore::evaluation::PlotFile> &plots,
                     std::string &reason);

// The DET curves of finished report folders on one plot, written as png by printbench-plots
// --compare; false with a one-line reason, as above.
bool DrawCompareDetPlot(const std::string &png, const std::vector<std::string> &reports,
                        std::string &reason);

} // namespace cli
