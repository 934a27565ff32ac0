// Rendering the plots into files, also without a display (the offscreen platform).
#pragma once

#include "chart_data.h"
#include "evaluation/report_files.h"
#include "evaluation_charts.h"

#include <QApplication>
#include <QChart>
#include <QString>

#include <string>
#include <vector>

namespace plots {

// Makes sure a QApplication exists while this object lives: a program without one (the command
// line) gets one on the offscreen platform, ended again with this object. Use on the thread that
// renders.
class ApplicationForRendering {
  public:
    ApplicationForRendering();
    ~ApplicationForRendering();
    ApplicationForRendering(const ApplicationForRendering &) = delete;
    ApplicationForRendering &operator=(const ApplicationForRendering &) = delete;

  private:
    QApplication *own_ = nullptr;
};

// Renders chart as a PNG of width x height pixels, written whole (a temporary file renamed) or
// not at all. Takes ownership of chart.
bool SaveChartPng(QChart *chart, const QString &path, int width, int height, QString &error);

// det.png, histogram.png and rates.png in folder; false with a reason. Makes its own
// ApplicationForRendering.
bool SaveEvaluationPlots(const ChartData &data, const std::string &folder,
                         std::vector<benchcore::evaluation::PlotFile> &written, std::string &error);

// The DET curves of compared runs on one plot, as the PNG at path; false with a reason.
bool SaveCompareDetPlot(const std::vector<NamedChartData> &runs, const std::string &path,
                        std::string &error);

} // namespace plots
