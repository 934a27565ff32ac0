// Genuine and impostor score histograms on one score axis.
#include "chart_parts.h"
#include "evaluation_charts.h"

#include <QAreaSeries>

#include <algorithm>

namespace plots {

namespace {

constexpr int kBins = 40;

// The outline of a histogram as steps: each bin's share of the scores, over [low, low + width).
QLineSeries *Outline(const std::vector<int> &scores, int width, double &highest) {
    // A score falls into bin score / width: with width 3, score 7 goes to bin 2, which covers 6 to
    // 8. The clamp puts scores outside the bins into the first or last one, so the index stays
    // valid.
    std::vector<int> counts(kBins, 0);
    for (int score : scores)
        ++counts[std::clamp(score / width, 0, kBins - 1)];
    auto *outline = new QLineSeries;
    // Starting and ending at height 0 closes the shape on the axis; in between, two points per bin
    // make its flat top.
    outline->append(0, 0);
    for (int bin = 0; bin < kBins; ++bin) {
        double share = scores.empty() ? 0.0 : 100.0 * counts[bin] / double(scores.size());
        // Carried over from one call to the next, so it ends as the tallest bin of both lists.
        highest = std::max(highest, share);
        outline->append(bin * width, share);
        outline->append((bin + 1) * width, share);
    }
    outline->append(kBins * width, 0);
    return outline;
}

QAreaSeries *Area(const QString &name, QLineSeries *outline, QColor colour) {
    auto *area = new QAreaSeries(outline);
    outline->setParent(area); // the area does not own its outline
    area->setName(name);
    // The pen takes the colour before its alpha is lowered, so the edge stays solid around a
    // translucent fill.
    area->setPen(QPen(colour, 1.5));
    colour.setAlpha(110);
    area->setBrush(colour);
    return area;
}

} // namespace

QChart *MakeHistogramChart(const ChartData &data) {
    QChart *chart = NewChart(ChartText(data, "分数直方图", "Score histograms"));
    int top = data.passThreshold;
    for (const auto *list : {&data.genuine, &data.impostor})
        if (!list->empty())
            top = std::max(top, *std::max_element(list->begin(), list->end()));
    // Whole-number width that keeps top below the end of the last bin: top 79 gives width 2 and an
    // axis to 80, top 80 gives width 3 and an axis to 120.
    const int width = top / kBins + 1;
    // Starting at 1 leaves the y axis some height when both lists are empty.
    double highest = 1.0;
    QAreaSeries *genuine =
        Area(ChartText(data, "真匹配 (%1)", "genuine (%1)").arg(data.genuine.size()),
             Outline(data.genuine, width, highest), kGenuineColour);
    QAreaSeries *impostor =
        Area(ChartText(data, "假匹配 (%1)", "impostor (%1)").arg(data.impostor.size()),
             Outline(data.impostor, width, highest), kImpostorColour);
    QValueAxis *x = AddValueAxis(chart, Qt::AlignBottom, ChartText(data, "分数", "score"), 0,
                                 double(kBins * width), false);
    // Made after both Outline calls, because they raise highest.
    QValueAxis *y =
        AddValueAxis(chart, Qt::AlignLeft, ChartText(data, "比对的 %", "% of comparisons"), 0,
                     std::min(100.0, highest * 1.05), false);
    // Impostor goes first, so the genuine area is painted over it.
    for (QAbstractSeries *s :
         {static_cast<QAbstractSeries *>(impostor), static_cast<QAbstractSeries *>(genuine)}) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    AddVerticalMark(chart, x, y, data.passThreshold, 0, highest * 1.05,
                    ChartText(data, "通过阈值 %1", "pass threshold %1").arg(data.passThreshold),
                    kMarkColour);
    return chart;
}

} // namespace plots
