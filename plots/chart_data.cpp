/*
 * Bundles the two score lists, their error rates and the pass threshold into the ChartData that
 * the plots draw from, computing the rates from plain scores or copying the fused ones of a
 * finished run.
 */
#include "chart_data.h"

namespace plots {

ChartData MakeChartData(std::vector<int> genuine, std::vector<int> impostor, int passThreshold) {
    ChartData data;
    // Must come before the moves below, which take the scores out of the parameters.
    data.rates = benchcore::evaluation::ComputeErrorRates(genuine, impostor);
    data.genuine = std::move(genuine);
    data.impostor = std::move(impostor);
    data.passThreshold = passThreshold;
    return data;
}

ChartData MakeChartData(const benchcore::evaluation::EvaluationResult &result,
                        const benchcore::evaluation::EvaluationFigures &figures,
                        int passThreshold) {
    namespace ev = benchcore::evaluation;
    ChartData data;
    data.rates = figures.fused.rates;
    data.genuine = result.FusedScores(ev::PairKind::Genuine);
    data.impostor = result.FusedScores(ev::PairKind::Impostor);
    data.passThreshold = passThreshold;
    return data;
}

QString ChartText(const ChartData &data, const char *chinese, const char *english) {
    return QString::fromUtf8(data.chinese ? chinese : english);
}

QString PercentText(double fraction) {
    // Four decimals below 0.1 % keep small rates from rounding away: 0.00002 gives "0.0020 %",
    // 0.05 gives "5.00 %" and an exact 0 gives "0.00 %".
    return QString::number(100.0 * fraction, 'f', fraction < 0.001 && fraction > 0 ? 4 : 2) +
           QStringLiteral(" %");
}

} // namespace plots
