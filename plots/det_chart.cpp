// The DET curve: FNMR against FMR on normal-deviate (probit) axes, drawn as the step curve of the
// measured points, with the operating points marked.
#include "chart_parts.h"
#include "evaluation_charts.h"

#include "evaluation/det_curve.h"

#include <QCategoryAxis>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>

namespace plots {

namespace ev = benchcore::evaluation;

namespace {

// Rates labelled on the axes, where they fall inside the data's range.
constexpr double kLabelledRates[] = {0.00001, 0.0001, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05,
                                     0.1,     0.2,    0.4,   0.6,   0.8,   0.9,  0.95, 0.99};
constexpr double kMargin = 0.15; // of a normal deviate, around the data
constexpr qreal kMarkSize = 11;

// The rates at threshold t: those of the first listed threshold at or above t.
ev::RatePoint RatesAt(const ev::ErrorRates &rates, int t) {
    for (const auto &point : rates.curve)
        if (point.threshold >= t)
            return point;
    return rates.curve.back();
}

QString RateLabel(double rate) {
    return QString::number(100 * rate, 'g', 3) + QStringLiteral(" %");
}

QCategoryAxis *AddProbitAxis(QChart *chart, Qt::Alignment alignment, const QString &title,
                             double low, double high) {
    auto *axis = new QCategoryAxis;
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(low, high);
    for (double rate : kLabelledRates) {
        const double at = ev::NormalDeviate(rate);
        if (at >= low && at <= high)
            axis->append(RateLabel(rate), at);
    }
    chart->addAxis(axis, alignment);
    return axis;
}

QScatterSeries *NewPoint(const QString &name, const QColor &colour, double fmr, double fnmr,
                         QScatterSeries::MarkerShape shape = QScatterSeries::MarkerShapeCircle) {
    auto *point = new QScatterSeries;
    point->setName(name);
    point->setColor(colour);
    point->setMarkerSize(kMarkSize);
    point->setMarkerShape(shape);
    point->append(ev::NormalDeviate(fmr), ev::NormalDeviate(fnmr));
    return point;
}

} // namespace

QChart *MakeDetChart(const ChartData &data) {
    QChart *chart = NewChart(ChartText(data, "DET 曲线", "DET curve"));
    const ev::ErrorRates &rates = data.rates;
    const std::vector<ev::RatePair> steps =
        rates.defined ? ev::DetStepCurve(rates) : std::vector<ev::RatePair>{};
    // The axes span the drawn points (and the diagonal between them), nothing beyond.
    double low = ev::NormalDeviate(0.01), high = ev::NormalDeviate(0.5);
    if (!steps.empty()) {
        low = high = ev::NormalDeviate(steps.front().fmr);
        for (const ev::RatePair &p : steps)
            for (double rate : {p.fmr, p.fnmr}) {
                low = std::min(low, ev::NormalDeviate(rate));
                high = std::max(high, ev::NormalDeviate(rate));
            }
    }
    low -= kMargin;
    high += kMargin;
    QCategoryAxis *x = AddProbitAxis(chart, Qt::AlignBottom, QStringLiteral("FMR"), low, high);
    QCategoryAxis *y = AddProbitAxis(chart, Qt::AlignLeft, QStringLiteral("FNMR"), low, high);

    QLineSeries *equal = NewLine(QStringLiteral("FMR = FNMR"), Qt::gray, true);
    equal->append(low, low);
    equal->append(high, high);
    QList<QAbstractSeries *> series{equal};
    if (!steps.empty()) {
        QLineSeries *curve =
            NewLine(ChartText(data, "模块 (实测阶梯)", "module (measured steps)"), kGenuineColour);
        for (const ev::RatePair &p : steps)
            curve->append(ev::NormalDeviate(p.fmr), ev::NormalDeviate(p.fnmr));
        series.append(curve);
    }
    if (rates.defined) {
        // Operating points, each where the data can show it.
        struct Mark {
            QString name;
            QColor colour;
            double fmr, fnmr;
            QScatterSeries::MarkerShape shape;
        };
        const ev::RatePoint pass = RatesAt(rates, data.passThreshold);
        const Mark marks[] = {
            {QStringLiteral("EER %1").arg(PercentText(rates.eer)), kImpostorColour, rates.eer,
             rates.eer, QScatterSeries::MarkerShapeCircle},
            {QStringLiteral("FMR100 %1").arg(PercentText(rates.fmr100)), Qt::darkMagenta,
             rates.fmr100At.fmr, rates.fmr100At.fnmr, QScatterSeries::MarkerShapeRectangle},
            {QStringLiteral("FMR1000 %1").arg(PercentText(rates.fmr1000)), Qt::darkCyan,
             rates.fmr1000At.fmr, rates.fmr1000At.fnmr, QScatterSeries::MarkerShapeRectangle},
            {ChartText(data, "通过阈值 %1", "pass threshold %1").arg(data.passThreshold),
             kMarkColour, pass.fmr, pass.fnmr, QScatterSeries::MarkerShapeCircle},
        };
        for (const Mark &m : marks)
            if (ev::Drawable(m.fmr, m.fnmr))
                series.append(NewPoint(m.name, m.colour, m.fmr, m.fnmr, m.shape));
    }
    for (QAbstractSeries *s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

} // namespace plots
