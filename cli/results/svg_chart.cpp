/*
 * Builds charts by joining strings of SVG elements in one fixed coordinate system. Both public
 * functions write the opening tag, then the grid, then the bars, because SVG paints later elements
 * over earlier ones; the Pareto chart adds its line last. YFor turns values into heights for all
 * of them, so a grid and the bars it measures must get the same maximum. Captions, units, labels
 * and notes pass through MarkupText before they enter the markup.
 */
#include "svg_chart.h"

#include "number_text.h"
#include "texts/markup_text.h"

#include <algorithm>
#include <cmath>

namespace results {

namespace {

// Layout in SVG user units; the page scales the whole chart to its width.
constexpr double kWidth = 720, kHeight = 300;
// The side margins hold the axis numbers and the deep bottom one the slanted labels. That leaves a
// plot of 608 by 194 units.
constexpr double kLeft = 56, kRight = 56, kTop = 28, kBottom = 78;
constexpr double kMaxBarWidth = 90; // one or two bars stay bars, not walls
constexpr int kGridLines = 5;
constexpr double kBarShare = 0.7;      // of each bar's slot
constexpr double kLabelRotation = -35; // degrees, so that long labels fit under narrow bars
constexpr int kCoordinateDecimals = 1;
constexpr const char *kBarColour = "#3b6ea8";
constexpr const char *kLineColour = "#c0392b";
constexpr const char *kGridColour = "#d9d9d9";

std::string N(double value) {
    return FixedNumber(value, kCoordinateDecimals);
}

double PlotWidth() {
    return kWidth - kLeft - kRight;
}
double PlotHeight() {
    return kHeight - kTop - kBottom;
}
// SVG's y grows downwards, so the share is taken from 1: 50 of 100 gives 28 + 194 * 0.5 = 125.
// Values outside the scale are clamped to the plot's edge. The maximum must be above zero, as it
// is the divisor.
double YFor(double value, double maximum) {
    return kTop + PlotHeight() * (1 - std::clamp(value / maximum, 0.0, 1.0));
}

// A round scale at or above the largest value (1, 2, 5 x 10^n).
double RoundMaximum(double value) {
    // With nothing to count the scale still needs a height above zero, for YFor divides by it.
    if (value <= 0)
        return 1;
    // For 37 the power is 10 and the steps try 10, 20 and 50, so 50 is returned; exactly 100 stays
    // 100.
    const double power = std::pow(10, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= value)
            return step * power;
    // Reached only if rounding in log10 or pow leaves the power too low for the value.
    return 10 * power;
}

std::string Open(const std::string &caption) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + N(kWidth) + " " +
           N(kHeight) + "\" role=\"img\" aria-label=\"" + benchcore::MarkupText(caption) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" +
           benchcore::MarkupText(caption) + "</title>\n";
}

// Writes one axis of numbers at x, evenly spaced from 0 to the maximum with both ends included.
std::string Grid(double maximum, const std::string &unit, double x, const char *anchor) {
    std::string out;
    for (int i = 0; i <= kGridLines; ++i) {
        const double value = maximum * i / kGridLines;
        const double y = YFor(value, maximum);
        // Only the left axis draws the lines; the Pareto chart's right-hand axis would otherwise
        // draw the same ones again.
        if (x < kWidth / 2)
            out += "<line x1=\"" + N(kLeft) + "\" y1=\"" + N(y) + "\" x2=\"" + N(kWidth - kRight) +
                   "\" y2=\"" + N(y) + "\" stroke=\"" + kGridColour + "\"/>\n";
        // Rounded to a tenth before the test for a whole number, so 2.04 prints as "2" and not
        // "2.0", while a maximum of 1 gives "0.2", "0.4" and so on.
        const double shown = std::round(value * 10) / 10;
        out += "<text x=\"" + N(x) + "\" y=\"" + N(y + 4) + "\" text-anchor=\"" + anchor + "\">" +
               (shown == std::round(shown) ? FixedNumber(shown, 0) : FixedNumber(shown, 1)) +
               benchcore::MarkupText(unit) + "</text>\n";
    }
    return out;
}

std::string Bars(const std::vector<Bar> &bars, double maximum) {
    std::string out;
    // The floor of 1 avoids a division by zero when there are no bars.
    const double slot = PlotWidth() / std::max<size_t>(bars.size(), 1);
    for (size_t i = 0; i < bars.size(); ++i) {
        // Two bars have slots of 304 units, so 70% would be 212.8 and the cap of 90 applies; ten
        // bars have 60.8 each and come out about 42.6 wide.
        const double width = std::min(slot * kBarShare, kMaxBarWidth);
        const double centre = kLeft + slot * (i + 0.5);
        const double x = centre - width / 2;
        const double y = YFor(bars[i].value, maximum);
        out += "<rect x=\"" + N(x) + "\" y=\"" + N(y) + "\" width=\"" + N(width) + "\" height=\"" +
               N(kTop + PlotHeight() - y) + "\" fill=\"" + kBarColour + "\"><title>" +
               benchcore::MarkupText(bars[i].label + ": " + bars[i].note) + "</title></rect>\n";
        out += "<text x=\"" + N(centre) + "\" y=\"" + N(y - 4) +
               "\" text-anchor=\"middle\" font-size=\"11\">" + benchcore::MarkupText(bars[i].note) +
               "</text>\n";
        const double labelY = kTop + PlotHeight() + 14;
        // The text ends at the bar's centre and turns about that same point, so a long label runs
        // down to the left instead of across its neighbours.
        out += "<text x=\"" + N(centre) + "\" y=\"" + N(labelY) +
               "\" text-anchor=\"end\" transform=\"rotate(" + N(kLabelRotation) + " " + N(centre) +
               " " + N(labelY) + ")\">" + benchcore::MarkupText(bars[i].label) + "</text>\n";
    }
    // The base line comes after the bars so that their lower edges do not cover it.
    out += "<line x1=\"" + N(kLeft) + "\" y1=\"" + N(kTop + PlotHeight()) + "\" x2=\"" +
           N(kWidth - kRight) + "\" y2=\"" + N(kTop + PlotHeight()) + "\" stroke=\"#000\"/>\n";
    return out;
}

} // namespace

std::string BarChartSvg(const std::vector<Bar> &bars, double maximum, const std::string &unit,
                        const std::string &caption) {
    return Open(caption) + Grid(maximum, unit, kLeft - 6, "end") + Bars(bars, maximum) + "</svg>\n";
}

// The cumulative values are percentages from 0 to 100, in the same order as the counts.
std::string ParetoChartSvg(const std::vector<Bar> &counts, const std::vector<double> &cumulative,
                           const std::string &caption) {
    double largest = 0;
    for (const Bar &bar : counts)
        largest = std::max(largest, bar.value);
    const double maximum = RoundMaximum(largest);
    std::string out = Open(caption) + Grid(maximum, "", kLeft - 6, "end") +
                      Grid(100, "%", kWidth - kRight + 6, "start") + Bars(counts, maximum);
    // Must match the slot in Bars, or the points would not stand over the middle of their bars.
    const double slot = PlotWidth() / std::max<size_t>(counts.size(), 1);
    std::string points;
    // Stops at the shorter list, so a point is never drawn without a bar.
    for (size_t i = 0; i < cumulative.size() && i < counts.size(); ++i) {
        const double x = kLeft + slot * (i + 0.5), y = YFor(cumulative[i], 100);
        points += (i ? " " : "") + N(x) + "," + N(y);
        out += "<circle cx=\"" + N(x) + "\" cy=\"" + N(y) + "\" r=\"3\" fill=\"" + kLineColour +
               "\"/>\n";
    }
    if (!points.empty())
        out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + kLineColour +
               "\" stroke-width=\"2\"/>\n<text x=\"" + N(kWidth - kRight) + "\" y=\"" +
               N(kTop - 10) + "\" text-anchor=\"end\" fill=\"" + kLineColour +
               "\">cumulative share</text>\n";
    return out + "</svg>\n";
}

} // namespace results
