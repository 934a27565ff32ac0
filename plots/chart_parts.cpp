/*
 * Builds the plain charts, lines, axes and vertical marks that the plots are assembled from.
 * NewLine returns a series that belongs to no chart yet; as in AddVerticalMark, it has to be added
 * to the chart before it can be attached to the chart's axes.
 */
#include "chart_parts.h"

#include <QPen>

#include <iterator>

namespace plots {

QColor RunColour(size_t i) {
    static const QColor colours[] = {
        kGenuineColour,           kImpostorColour,          kMarkColour,
        QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2),
        QColor(0x7f, 0x7f, 0x7f)};
    // The seven colours repeat: run 7 looks like run 0.
    return colours[i % std::size(colours)];
}

QChart *NewChart(const QString &title) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundBrush(Qt::white);
    return chart;
}

QLineSeries *NewLine(const QString &name, const QColor &colour, bool dashed) {
    auto *series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(2.0);
    if (dashed)
        pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    return series;
}

QValueAxis *AddValueAxis(QChart *chart, Qt::Alignment alignment, const QString &title, double low,
                         double high, bool nice) {
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    // Has to follow setRange, because it rounds the ends of the range already set.
    if (nice)
        axis->applyNiceNumbers();
    axis->setLabelFormat("%g");
    chart->addAxis(axis, alignment);
    return axis;
}

void AddVerticalMark(QChart *chart, QAbstractAxis *x, QAbstractAxis *y, double at, double low,
                     double high, const QString &name, const QColor &colour) {
    QLineSeries *mark = NewLine(name, colour, true);
    mark->append(at, low);
    mark->append(at, high);
    // attachAxis works only for a series and an axis that are both in the chart already.
    chart->addSeries(mark);
    mark->attachAxis(x);
    mark->attachAxis(y);
}

} // namespace plots
