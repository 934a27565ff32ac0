// What the evaluation plots show: the two score lists, the error rates made from them and the
// module's pass threshold.
#pragma once

#include "evaluation/error_rates.h"
#include "evaluation/evaluation_figures.h"
#include "evaluation/evaluation_run.h"

#include <QString>
#include <vector>

namespace plots {

struct ChartData {
    std::vector<int> genuine, impostor;
    benchcore::evaluation::ErrorRates rates;
    int passThreshold = 50;
    bool chinese = false; // the language of the titles, axes and legends
};

// The chart text in the data's language.
QString ChartText(const ChartData &data, const char *chinese, const char *english);

ChartData MakeChartData(std::vector<int> genuine, std::vector<int> impostor, int passThreshold);
// From a finished run: the scores with rejections fused (each rejected comparison scores 0), as
// the EER is counted.
ChartData MakeChartData(const benchcore::evaluation::EvaluationResult &result,
                        const benchcore::evaluation::EvaluationFigures &figures, int passThreshold);

// "1.25 %": a rate as the plots label it.
QString PercentText(double fraction);

} // namespace plots
