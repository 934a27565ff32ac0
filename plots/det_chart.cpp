// The DET curve: FNMR against FMR, both on logarithmic axes.
#include "chart_parts.h"
#include "evaluation_charts.h"

#include <QLogValueAxis>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>

namespace plots {

namespace {

// The rates at threshold t: those of the first listed threshold at or above t.
benchcore::evaluation::RatePoint RatesAt(const benchcore::evaluation::ErrorRates &rates, int t) {
    // The scan relies on the curve being sorted by rising threshold. With 10, 20 and 30 listed, t
    // = 15 gives the rates at 20.
    for (const auto &point : rates.curve)
        if (point.threshold >= t)
            return point;
    // A t above the whole list takes the last point. The curve must not be empty here, so the
    // caller asks only when rates.defined is set.
    return rates.curve.back();
}

QScatterSeries *NewPoint(const QString &name, const QColor &colour, double x, double y) {
    auto *point = new QScatterSeries;
    point->setName(name);
    point->setColor(colour);
    point->setMarkerSize(11);
    point->append(x, y);
    return point;
}

QLogValueAxis *AddLogAxis(QChart *chart, Qt::Alignment alignment, const QString &title,
                          double low) {
    auto *axis = new QLogValueAxis;
    axis->setBase(10);
    axis->setTitleText(title);
    axis->setLabelFormat("%g");
    axis->setRange(low * 0.999, 1.0); // just below low, so that low is labelled
    // Eight minor ticks mark 2 to 9 times the start of a decade.
    axis->setMinorTickCount(8);
    chart->addAxis(axis, alignment);
    return axis;
}

} // namespace

QChart *MakeDetChart(const ChartData &data) {
    QChart *chart = NewChart(QStringLiteral("DET curve"));
    const auto &rates = data.rates;
    // The decade at or below the smallest rate that the counts can show (1 / comparisons).
    const double smallest = rates.defined
                                ? std::min(1.0 / double(std::max<size_t>(data.genuine.size(), 1)),
                                           1.0 / double(std::max<size_t>(data.impostor.size(), 1)))
                                : 0.01;
    // The factor 0.999 pushes an exact power of ten one decade further down, so that a rate of 0
    // stays apart from the smallest real one. With 1000 and 200 comparisons smallest is 0.001 and
    // low becomes 0.0001; with 200 and 200 it is 0.005 and low becomes 0.001.
    const double low = std::pow(10.0, std::floor(std::log10(smallest * 0.999)));
    // A logarithmic axis has no place for 0, so such rates are lifted to low.
    auto clamp = [&](double rate) { return std::max(rate, low); };

    QLogValueAxis *x = AddLogAxis(chart, Qt::AlignBottom, QStringLiteral("FMR"), low);
    QLogValueAxis *y = AddLogAxis(chart, Qt::AlignLeft, QStringLiteral("FNMR"), low);

    // The diagonal is drawn even without defined rates, when it is the only series and low is
    // 0.001.
    QLineSeries *equal = NewLine(QStringLiteral("FMR = FNMR"), Qt::gray, true);
    equal->append(low, low);
    equal->append(1.0, 1.0);
    QList<QAbstractSeries *> series{equal};
    if (rates.defined) {
        QLineSeries *curve = NewLine(QStringLiteral("module"), kGenuineColour);
        for (const auto &point : rates.curve)
            curve->append(clamp(point.fmr), clamp(point.fnmr));
        series.append(curve);
        // Using the same value for x and y puts the EER point on the diagonal.
        series.append(NewPoint(QStringLiteral("EER ") + PercentText(rates.eer), kImpostorColour,
                               clamp(rates.eer), clamp(rates.eer)));
        const auto pass = RatesAt(rates, data.passThreshold);
        series.append(NewPoint(QStringLiteral("pass threshold %1").arg(data.passThreshold),
                               kMarkColour, clamp(pass.fmr), clamp(pass.fnmr)));
    }
    // The list order is the drawing order, so the two points come after the lines and lie on top
    // of them.
    for (QAbstractSeries *s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

} // namespace plots
