// The ROC curve: the genuine accept rate (1 - FNMR) against FMR, as steps between the measured
// points, with the EER point marked.
#include "chart_parts.h"
#include "evaluation_charts.h"

#include <QScatterSeries>

namespace plots {

namespace {

constexpr qreal kMarkSize = 11;

} // namespace

QChart *MakeRocChart(const ChartData &data) {
    QChart *chart = NewChart(ChartText(data, "ROC 曲线", "ROC curve"));
    QValueAxis *x = AddValueAxis(chart, Qt::AlignBottom, QStringLiteral("FMR %"), 0, 100);
    QValueAxis *y = AddValueAxis(
        chart, Qt::AlignLeft,
        ChartText(data, "真匹配接受率 % (1 - FNMR)", "genuine accept rate % (1 - FNMR)"), 0, 100);
    QList<QAbstractSeries *> series;
    const auto &rates = data.rates;
    // Without defined rates the chart keeps its title and axes but has no series.
    if (rates.defined) {
        QLineSeries *curve =
            NewLine(ChartText(data, "模块 (实测阶梯)", "module (measured steps)"), kGenuineColour);
        const benchcore::evaluation::RatePoint *previous = nullptr;
        // Each step first moves to the new FMR at the old accept rate, then to the new accept
        // rate: from (10, 90) to (5, 80) it passes through (5, 90). Joining the points directly
        // would show rates that were never measured.
        for (const auto &p : rates.curve) {
            if (previous != nullptr)
                curve->append(100 * p.fmr, 100 * (1 - previous->fnmr));
            curve->append(100 * p.fmr, 100 * (1 - p.fnmr));
            // Points into rates.curve, which does not change during the loop.
            previous = &p;
        }
        series.append(curve);
        auto *eer = new QScatterSeries;
        eer->setName(QStringLiteral("EER %1").arg(PercentText(rates.eer)));
        eer->setColor(kImpostorColour);
        eer->setMarkerSize(kMarkSize);
        // FMR and FNMR are equal here, so an EER of 4 % lies at (4, 96).
        eer->append(100 * rates.eer, 100 * (1 - rates.eer));
        series.append(eer);
    }
    for (QAbstractSeries *s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

} // namespace plots
