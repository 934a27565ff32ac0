// FMR and FNMR against the threshold.
#include "chart_parts.h"
#include "evaluation_charts.h"

namespace plots {

QChart *MakeThresholdChart(const ChartData &data) {
    QChart *chart = NewChart(ChartText(data, "错误率与阈值", "Error rates against the threshold"));
    const auto &rates = data.rates;
    // Reaches at least one past the pass threshold, so its mark stays off the edge: a last listed
    // threshold of 40 with a pass threshold of 50 gives 51. AddValueAxis may round this up
    // further.
    const double right =
        rates.defined ? std::max<double>(rates.curve.back().threshold, data.passThreshold + 1)
                      : 100.0;
    QValueAxis *x =
        AddValueAxis(chart, Qt::AlignBottom, ChartText(data, "阈值", "threshold"), 0, right);
    QValueAxis *y = AddValueAxis(chart, Qt::AlignLeft, QStringLiteral("%"), 0, 100);
    if (rates.defined) {
        // Each rate holds from just above the previous listed threshold up to the next one.
        QLineSeries *fmr = NewLine(QStringLiteral("FMR"), kImpostorColour);
        // Each rate wears the colour of the scores it is counted from: impostor for FMR, genuine
        // for FNMR.
        QLineSeries *fnmr = NewLine(QStringLiteral("FNMR"), kGenuineColour);
        double from = 0;
        // Two points at one height per entry make a level piece; the next piece starts at the same
        // threshold, which draws the vertical step. Thresholds 10 and 20 give pieces over 0 to 10
        // and 10 to 20.
        for (const auto &point : rates.curve) {
            fmr->append(from, 100 * point.fmr);
            fmr->append(point.threshold, 100 * point.fmr);
            fnmr->append(from, 100 * point.fnmr);
            fnmr->append(point.threshold, 100 * point.fnmr);
            from = point.threshold;
        }
        for (QLineSeries *s : {fmr, fnmr}) {
            chart->addSeries(s);
            s->attachAxis(x);
            s->attachAxis(y);
        }
        AddVerticalMark(chart, x, y, rates.eerThreshold, 0, 100,
                        ChartText(data, "EER %1 (阈值 %2)", "EER %1 at %2")
                            .arg(PercentText(rates.eer))
                            .arg(rates.eerThreshold),
                        Qt::darkGray);
    }
    // Outside the condition, since the pass threshold is known even when the rates are undefined.
    AddVerticalMark(chart, x, y, data.passThreshold, 0, 100,
                    ChartText(data, "通过阈值 %1", "pass threshold %1").arg(data.passThreshold),
                    kMarkColour);
    return chart;
}

} // namespace plots
