/*
 * Turns two score lists into error counts at each candidate threshold, then reads the equal error
 * rate and the fixed-FMR figures off those counts. Both lists are sorted first because the counts
 * come from binary searches. The points stay in ascending threshold order, with false matches
 * never rising and false non-matches never falling, and the searches for t1 and t2 depend on that.
 */
#include "evaluation/error_rates.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace benchcore::evaluation {

namespace {

// Counts instead of rates, so that "FMR <= 1 %" is decided exactly.
struct CountPoint {
    int threshold;
    size_t falseMatches;    // impostor scores >= threshold
    size_t falseNonMatches; // genuine scores < threshold
};

// The lowest false non-matches among points whose false matches satisfy allowed(count).
template <typename Allowed>
double LowestFnmr(const std::vector<CountPoint> &points, size_t genuine, Allowed allowed) {
    // Starting from every genuine score rejected makes the result 1 when no point qualifies. The
    // division needs genuine > 0, which the early return in ComputeErrorRates ensures.
    size_t best = genuine;
    for (const CountPoint &p : points)
        if (allowed(p.falseMatches))
            best = std::min(best, p.falseNonMatches);
    return static_cast<double>(best) / static_cast<double>(genuine);
}

} // namespace

ErrorRates ComputeErrorRates(std::vector<int> genuine, std::vector<int> impostor) {
    ErrorRates rates;
    if (genuine.empty() || impostor.empty())
        return rates;
    rates.defined = true;
    std::sort(genuine.begin(), genuine.end());
    std::sort(impostor.begin(), impostor.end());

    std::vector<int> thresholds(genuine);
    thresholds.insert(thresholds.end(), impostor.begin(), impostor.end());
    std::sort(thresholds.begin(), thresholds.end());
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    // The extra threshold rejects every score; at the largest int, adding 1 would overflow.
    if (thresholds.back() < std::numeric_limits<int>::max())
        thresholds.push_back(thresholds.back() + 1);

    const size_t g = genuine.size(), i = impostor.size();
    std::vector<CountPoint> points;
    points.reserve(thresholds.size());
    for (int t : thresholds) {
        // Genuine {60, 80} and impostor {10, 60} give thresholds 10, 60, 80 and 81. At 60, no
        // genuine score is below and one impostor score is at or above; at 80 it is one and none.
        size_t below = static_cast<size_t>(std::lower_bound(genuine.begin(), genuine.end(), t) -
                                           genuine.begin());
        size_t atOrAbove =
            i - static_cast<size_t>(std::lower_bound(impostor.begin(), impostor.end(), t) -
                                    impostor.begin());
        points.push_back({t, atOrAbove, below});
    }
    auto fmr = [&](const CountPoint &p) { return double(p.falseMatches) / double(i); };
    auto fnmr = [&](const CountPoint &p) { return double(p.falseNonMatches) / double(g); };
    for (const CountPoint &p : points)
        rates.curve.push_back({p.threshold, fmr(p), fnmr(p)});

    // FNMR <= FMR holds at the lowest threshold (FNMR 0) and FNMR >= FMR at the highest (FMR 0),
    // so both t1 and t2 exist. Compared as counts cross-multiplied to stay exact.
    auto fnmrAtMostFmr = [&](const CountPoint &p) {
        return p.falseNonMatches * i <= p.falseMatches * g;
    };
    auto fnmrAtLeastFmr = [&](const CountPoint &p) {
        return p.falseNonMatches * i >= p.falseMatches * g;
    };
    const CountPoint *t1 = &points.front();
    for (const CountPoint &p : points)
        if (fnmrAtMostFmr(p))
            t1 = &p;
    const CountPoint *t2 = &points.back();
    for (const CountPoint &p : points)
        if (fnmrAtLeastFmr(p)) {
            t2 = &p;
            break;
        }
    // FNMR is the lower end at t1 and FMR at t2. With the scores above, t1 = 60 and t2 = 80 both
    // sum to 0.5; the tie goes to t1, so the interval is 0 to 0.5 and the EER 0.25.
    if (fnmr(*t1) + fmr(*t1) <= fmr(*t2) + fnmr(*t2)) {
        rates.eerLow = fnmr(*t1);
        rates.eerHigh = fmr(*t1);
        rates.eerThreshold = t1->threshold;
    } else {
        rates.eerLow = fmr(*t2);
        rates.eerHigh = fnmr(*t2);
        rates.eerThreshold = t2->threshold;
    }
    rates.eer = (rates.eerLow + rates.eerHigh) / 2;

    // With 250 impostor scores, 2 false matches pass (200 <= 250) and 3 do not. With fewer than
    // 100 scores only 0 passes, so fmr100 equals zeroFmr.
    rates.fmr100 = LowestFnmr(points, g, [&](size_t fm) { return fm * 100 <= i; });
    rates.fmr1000 = LowestFnmr(points, g, [&](size_t fm) { return fm * 1000 <= i; });
    rates.zeroFmr = LowestFnmr(points, g, [](size_t fm) { return fm == 0; });
    return rates;
}

} // namespace benchcore::evaluation
