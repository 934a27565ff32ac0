// Charts as inline SVG text, drawn by this code alone (no toolkit), for the report page.
#pragma once

#include <string>
#include <vector>

namespace results {

struct Bar {
    std::string label;
    double value = 0; // in the chart's unit
    std::string note; // shown above the bar and as its tooltip ("97.5% of 40")
};

// Vertical bars on a 0..maximum scale with grid lines; unit ("%") follows the axis numbers.
std::string BarChartSvg(const std::vector<Bar> &bars, double maximum, const std::string &unit,
                        const std::string &caption);

// Pareto chart: bars of counts (most first) and the cumulative share as a line on a 0..100 %
// scale at the right.
std::string ParetoChartSvg(const std::vector<Bar> &counts, const std::vector<double> &cumulative,
                           const std::string &caption);

} // namespace results
