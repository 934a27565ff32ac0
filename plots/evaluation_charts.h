// The three plots of an evaluation. Each call builds a new chart that the caller owns (a chart
// view takes it over with setChart).
#pragma once

#include "chart_data.h"

#include <QChart>

namespace plots {

// FNMR against FMR on logarithmic axes. Rates of 0 sit on the lower edge of the axes, which is
// one step below the smallest rate the comparison counts can show.
QChart *MakeDetChart(const ChartData &data);

// Genuine and impostor score histograms on one score axis (each as a share of its comparisons),
// with the module's pass threshold marked.
QChart *MakeHistogramChart(const ChartData &data);

// FMR and FNMR against the threshold, with the pass threshold and the EER threshold marked.
QChart *MakeThresholdChart(const ChartData &data);

} // namespace plots
