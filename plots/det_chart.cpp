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
constexpr double kLabelledRates[] = {0.00001, 0.00002, 0.00005, 0.0001, 0.0002, 0.0005, 0.001,
                                     0.002,   0.005,   0.01,    0.02,   0.05,   0.1,    0.2,
                                     0.4,     0.6,     0.8,     0.9,    0.95,   0.99};
constexpr double kMargin = 0.15; // of a normal deviate, around the data
constexpr qreal kMarkSize = 11;

// The rates at threshold t: those of the first listed threshold at or above t.
ev::RatePoint RatesAt(const ev::ErrorRates &rates, int t) {
    // Relies on ascending thresholds: with 10, 20 and 30 listed, t = 15 gives the rates at 20. A t
    // above 30 gets those at 30. back() needs a curve with at least one point; MakeDetChart calls
    // this only for defined rates.
    for (const auto &point : rates.curve)
        if (point.threshold >= t)
            return point;
    return rates.curve.back();
}

QString RateLabel(double rate) {
    // Three significant digits instead of fixed decimals, so 0.00001 reads "0.001 %" and 0.95
    // reads "95 %".
    return QString::number(100 * rate, 'g', 3) + QStringLiteral(" %");
}

QCategoryAxis *AddProbitAxis(QChart *chart, Qt::Alignment alignment, const QString &title,
                             double low, double high) {
    auto *axis = new QCategoryAxis;
    axis->setTitleText(title);
    // By default a category label sits in the middle of its interval; here it has to stand at the
    // rate itself.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(low, high);
    // QCategoryAxis takes a new category only if it ends above the previous one, so kLabelledRates
    // has to stay in ascending order.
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
    // The axes are linear in normal deviates, so the rates are converted here. Callers test
    // ev::Drawable first, since a rate of 0 or 1 has no finite deviate.
    point->append(ev::NormalDeviate(fmr), ev::NormalDeviate(fnmr));
    return point;
}

// The probit range that holds every drawn step of every run (and the marks to be drawn).
void Range(const std::vector<std::vector<ev::RatePair>> &curves, double &low, double &high) {
    // FMR and FNMR feed one common range, which gives both axes the same scale.
    bool any = false;
    for (const auto &steps : curves)
        for (const ev::RatePair &p : steps)
            for (double rate : {p.fmr, p.fnmr}) {
                const double at = ev::NormalDeviate(rate);
                // The first rate sets both ends, so the values passed in for low and high have no
                // influence.
                low = any ? std::min(low, at) : at;
                high = any ? std::max(high, at) : at;
                any = true;
            }
    // Without a single rate the axes still need some extent: 1 % to 50 %, which is about -2.33 to
    // 0 in deviates and -2.48 to 0.15 with the margin.
    if (!any) {
        low = ev::NormalDeviate(0.01);
        high = ev::NormalDeviate(0.5);
    }
    low -= kMargin;
    high += kMargin;
}

// Probit axes over the range of the rate pairs, and the dashed diagonal FMR = FNMR across them
// (returned, not yet attached).
QLineSeries *ProbitFrame(QChart *chart, const std::vector<std::vector<ev::RatePair>> &spans,
                         QAbstractAxis *&x, QAbstractAxis *&y) {
    double low = 0, high = 0;
    Range(spans, low, high);
    x = AddProbitAxis(chart, Qt::AlignBottom, QStringLiteral("FMR"), low, high);
    y = AddProbitAxis(chart, Qt::AlignLeft, QStringLiteral("FNMR"), low, high);
    // Both axes cover the same range, so equal rates lie on a straight line from corner to corner
    // and two points are enough.
    QLineSeries *equal = NewLine(QStringLiteral("FMR = FNMR"), Qt::gray, true);
    equal->append(low, low);
    equal->append(high, high);
    return equal;
}

// A legend note for a curve with no point to draw: every threshold has a rate of 0 or 1.
QString NoStepsNote(bool chinese) {
    return QString::fromUtf8(chinese ? " (无可画点: 各阈值的某一比率为 0 或 1)"
                                     : " (no point to draw: a rate is 0 or 1 at every threshold)");
}

QLineSeries *StepSeries(const QString &name, const QColor &colour,
                        const std::vector<ev::RatePair> &steps) {
    QLineSeries *curve = NewLine(name, colour);
    // Points are joined in the order given; the corners of the steps have to be in the list
    // already.
    for (const ev::RatePair &p : steps)
        curve->append(ev::NormalDeviate(p.fmr), ev::NormalDeviate(p.fnmr));
    return curve;
}

void Attach(QChart *chart, const QList<QAbstractSeries *> &series, QAbstractAxis *x,
            QAbstractAxis *y) {
    // Each series is added before it is attached, and the axes are in the chart since ProbitFrame.
    // The list order is also the order of drawing and of the legend.
    for (QAbstractSeries *s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

} // namespace

QChart *MakeDetChart(const ChartData &data) {
    QChart *chart = NewChart(ChartText(data, "DET 曲线", "DET curve"));
    const ev::ErrorRates &rates = data.rates;
    // Undefined rates give no steps: the chart then shows the default range of Range, the diagonal
    // and a legend note.
    const std::vector<ev::RatePair> steps =
        rates.defined ? ev::DetStepCurve(rates) : std::vector<ev::RatePair>{};
    // The axes span the drawn points and marks (and the diagonal between them), nothing beyond.
    std::vector<ev::RatePair> span = steps;
    // These points only widen the axes so that their marks fit inside; the curve itself is drawn
    // from steps, which stays unchanged.
    if (rates.defined)
        for (const ev::OperatingPoint &p : {rates.fmr100At, rates.fmr1000At})
            if (ev::Drawable(p.fmr, p.fnmr))
                span.push_back({p.fmr, p.fnmr});
    if (rates.defined && ev::Drawable(rates.eer, rates.eer))
        span.push_back({rates.eer, rates.eer});
    QAbstractAxis *x = nullptr, *y = nullptr;
    // ProbitFrame also sets x and y, needed by Attach below. Its diagonal comes first in the list,
    // so the curve and the marks are painted over it.
    QList<QAbstractSeries *> series{ProbitFrame(chart, {span}, x, y)};
    series.append(StepSeries(ChartText(data, "模块 (实测阶梯)", "module (measured steps)") +
                                 (steps.empty() ? NoStepsNote(data.chinese) : QString()),
                             kGenuineColour, steps));
    if (rates.defined) {
        // Operating points, each where the data can show it.
        struct Mark {
            QString name;
            QColor colour;
            double fmr, fnmr;
            QScatterSeries::MarkerShape shape;
        };
        // The pass threshold need not be a listed one; RatesAt moves up to the next that is.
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
        // A mark with a rate of 0 or 1 is left out together with its legend entry, for example the
        // pass threshold when no impostor score reaches it.
        for (const Mark &m : marks)
            if (ev::Drawable(m.fmr, m.fnmr))
                series.append(NewPoint(m.name, m.colour, m.fmr, m.fnmr, m.shape));
    }
    Attach(chart, series, x, y);
    return chart;
}

QChart *MakeCompareDetChart(const std::vector<NamedChartData> &runs) {
    // The first run decides the language for the whole chart; without runs it is English.
    const bool chinese = !runs.empty() && runs.front().data.chinese;
    QChart *chart = NewChart(QString::fromUtf8(chinese ? "DET 曲线比较" : "DET curves compared"));
    // Both lists run parallel to runs: curves[i] holds the steps drawn for run i, spans[i] the
    // same steps plus its EER, used only for the axis range.
    std::vector<std::vector<ev::RatePair>> curves, spans;
    for (const NamedChartData &run : runs) {
        const ev::ErrorRates &rates = run.data.rates;
        curves.push_back(rates.defined ? ev::DetStepCurve(rates) : std::vector<ev::RatePair>{});
        spans.push_back(curves.back());
        // The same test as in the drawing loop below, so each EER mark that is drawn has been
        // counted in the range.
        if (rates.defined && ev::Drawable(rates.eer, rates.eer))
            spans.back().push_back({rates.eer, rates.eer});
    }
    QAbstractAxis *x = nullptr, *y = nullptr;
    QList<QAbstractSeries *> series{ProbitFrame(chart, spans, x, y)};
    for (size_t i = 0; i < runs.size(); ++i) {
        // The curve and its EER mark share one colour, which ties the mark to its run, as its
        // legend text does not name the run.
        const QColor colour = RunColour(i);
        const ev::ErrorRates &rates = runs[i].data.rates;
        series.append(
            StepSeries(runs[i].name + (curves[i].empty() ? NoStepsNote(chinese) : QString()),
                       colour, curves[i]));
        if (rates.defined && ev::Drawable(rates.eer, rates.eer))
            series.append(NewPoint(QStringLiteral("EER %1").arg(PercentText(rates.eer)), colour,
                                   rates.eer, rates.eer));
    }
    Attach(chart, series, x, y);
    return chart;
}

} // namespace plots
