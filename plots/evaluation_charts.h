// The plots of an evaluation. Each call builds a new chart that the caller owns (a chart
// view takes it over with setChart).
#pragma once

#include "chart_data.h"

#include <QChart>
#include <QString>

#include <vector>

namespace plots {

// FNMR against FMR on normal-deviate (probit) axes: the step curve of the measured points, with
// the EER, FMR100, FMR1000 and pass-threshold points marked where the data can show them.
// Nothing is drawn beyond the data (a rate of 0 or 1 lies at infinity on these axes).
QChart *MakeDetChart(const ChartData &data);

// One run among several compared, with the name its legend shows.
struct NamedChartData {
    QString name;
    ChartData data;
};

// The DET step curves of several runs on one plot, each with its EER marked.
QChart *MakeCompareDetChart(const std::vector<NamedChartData> &runs);

// The genuine accept rate (1 - FNMR) against FMR, as steps between the measured points.
QChart *MakeRocChart(const ChartData &data);

// Genuine and impostor score histograms on one score axis (each as a share of its comparisons),
// with the module's pass threshold marked.
QChart *MakeHistogramChart(const ChartData &data);

// FMR and FNMR against the threshold, with the pass threshold and the EER threshold marked.
QChart *MakeThresholdChart(const ChartData &data);

} // namespace plots
