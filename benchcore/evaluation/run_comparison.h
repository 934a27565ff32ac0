// Comparing finished evaluations (two modules, two firmware versions, two sensor settings): each
// report folder's scores.csv is read back and its matching figures recomputed with their 95 %
// intervals; a difference between two runs counts as resolved when the two intervals do not
// overlap (a conservative reading: overlapping intervals may still hide a real difference).
#pragma once

#include "evaluation/evaluation_figures.h"
#include "evaluation/evaluation_run.h"
#include "evaluation/sample_folder.h"

#include <string>
#include <vector>

namespace benchcore::evaluation {

struct ComparedRun {
    std::string folder; // the report folder
    SampleFolder samples;
    EvaluationResult result;
    EvaluationFigures figures;
};

// Reads folder/scores.csv ("kind,first,second,score[,rejected]"); false with a reason.
bool ReadRun(const std::string &folder, const FigureOptions &options, ComparedRun &run,
             std::string &error);

struct FigureInterval {
    double value = 0, low = 0, high = 0;
    bool defined = false;
};

// The figures compared, by name: "EER", "EER*", "FMR100", "FMR1000", "ZeroFMR", "ZeroFNMR".
std::vector<std::string> ComparedFigureNames();
FigureInterval FigureOf(const EvaluationFigures &figures, const std::string &name);

struct FigureDifference {
    std::string figure;
    size_t first = 0, second = 0; // indexes of the runs
    bool resolved = false;        // the two intervals do not overlap
    size_t lower = 0;             // the run with the lower value (when resolved)
};

// Every figure for every pair of runs.
std::vector<FigureDifference> CompareRuns(const std::vector<ComparedRun> &runs);

} // namespace benchcore::evaluation
