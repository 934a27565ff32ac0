/*
 * Counts how the exchanges of a run ended and works out figures from their round trips. Add keeps
 * a time for a pass or a fail; the figures read a sorted copy, which Quantile makes when first
 * asked after a change, and Histogram takes its range from those same figures.
 */
#include "round_trip_stats.h"

#include <algorithm>
#include <cmath>

namespace pb::console {

namespace {
constexpr int kNoValidAnswer = -2;
constexpr double kPercentile95 = 0.95;
constexpr double kMedian = 0.5;
} // namespace

Verdict VerdictOf(int result, int passCode) {
    if (result == passCode)
        return Verdict::Pass;
    return result == kNoValidAnswer ? Verdict::Timeout : Verdict::Fail;
}

void RoundTripStats::Add(Verdict verdict, double milliseconds) {
    switch (verdict) {
    case Verdict::Pass: ++passed_; break;
    case Verdict::Fail: ++failed_; break;
    case Verdict::Timeout: ++timedOut_; return;
    }
    roundTrips_.push_back(milliseconds);
    sortedValid_ = false;
}

double RoundTripStats::Quantile(double q) const {
    if (roundTrips_.empty())
        return 0;
    if (!sortedValid_) {
        sorted_ = roundTrips_;
        std::sort(sorted_.begin(), sorted_.end());
        sortedValid_ = true;
    }
    // Nearest rank: the smallest value with at least q of all values at or below it.
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted_.size())));
    // Ten values at q 0.95 give rank 10, the largest; q 0 gives rank 0, which the clamp lifts to
    // 1, the minimum.
    return sorted_[std::clamp<size_t>(rank, 1, sorted_.size()) - 1];
}

double RoundTripStats::minimum() const {
    return Quantile(0);
}
double RoundTripStats::median() const {
    return Quantile(kMedian);
}
double RoundTripStats::percentile95() const {
    return Quantile(kPercentile95);
}
double RoundTripStats::maximum() const {
    return Quantile(1);
}

std::vector<int> RoundTripStats::Histogram(int bins) const {
    std::vector<int> counts(static_cast<size_t>(std::max(bins, 0)), 0);
    if (roundTrips_.empty() || bins <= 0)
        return counts;
    const double low = minimum(), span = maximum() - low;
    for (double value : roundTrips_) {
        // When all values are equal the span is 0 and they go into the first bin.
        const int bin = span > 0 ? static_cast<int>((value - low) / span * bins) : 0;
        // The maximum lands one past the end: 20 in 10..20 with 5 bins gives 5, counted in bin 4.
        ++counts[static_cast<size_t>(std::min(bin, bins - 1))];
    }
    return counts;
}

} // namespace pb::console
