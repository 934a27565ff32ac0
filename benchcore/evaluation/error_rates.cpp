#include "evaluation/error_rates.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>

namespace benchcore::evaluation {

namespace {

// Counts at every listed threshold: point k is threshold scores[k], and the last point one past
// the highest score. Comparisons are made on counts cross-multiplied, so that "FNMR <= FMR" and
// "FMR <= 1 %" are decided exactly.
class CountCurve {
  public:
    CountCurve(const std::vector<int> &scores, const std::vector<uint64_t> &genuineCounts,
               const std::vector<uint64_t> &impostorCounts) {
        for (size_t k = 0; k < scores.size(); ++k) {
            genuine_ += genuineCounts[k];
            impostor_ += impostorCounts[k];
        }
        uint64_t below = 0, atOrAbove = impostor_;
        for (size_t k = 0; k < scores.size(); ++k) {
            points_.push_back({scores[k], atOrAbove, below, 0, 0});
            below += genuineCounts[k];
            atOrAbove -= impostorCounts[k];
        }
        if (!scores.empty() && scores.back() < std::numeric_limits<int>::max())
            points_.push_back({scores.back() + 1, atOrAbove, below, 0, 0});
        for (OperatingPoint &p : points_) {
            p.fmr = impostor_ ? double(p.falseMatches) / double(impostor_) : 0;
            p.fnmr = genuine_ ? double(p.falseNonMatches) / double(genuine_) : 0;
        }
    }

    bool Defined() const { return genuine_ > 0 && impostor_ > 0 && !points_.empty(); }
    uint64_t Genuine() const { return genuine_; }
    uint64_t Impostor() const { return impostor_; }
    const std::vector<OperatingPoint> &Points() const { return points_; }

    // Point k at the lowest whole threshold that has its rates.
    OperatingPoint Lowest(size_t k) const {
        OperatingPoint p = points_[k];
        if (k > 0)
            p.threshold = points_[k - 1].threshold + 1;
        return p;
    }

    bool FnmrAtMostFmr(const OperatingPoint &p) const {
        return Wide(p.falseNonMatches) * impostor_ <= Wide(p.falseMatches) * genuine_;
    }
    bool FnmrAtLeastFmr(const OperatingPoint &p) const {
        return Wide(p.falseNonMatches) * impostor_ >= Wide(p.falseMatches) * genuine_;
    }

    // The first point (lowest threshold) whose false matches satisfy allowed; FNMR only grows
    // with the threshold, so it has the lowest FNMR of them. The last point has FMR 0.
    template <typename Allowed> size_t FirstAllowed(Allowed allowed) const {
        for (size_t k = 0; k < points_.size(); ++k)
            if (allowed(points_[k].falseMatches))
                return k;
        return points_.size() - 1;
    }

    // FVC's t1 and t2 (see the header): FNMR <= FMR holds at the lowest threshold (FNMR 0) and
    // FNMR >= FMR at the highest (FMR 0), so both exist.
    void Eer(OperatingPoint &t1, OperatingPoint &t2, double &low, double &high) const {
        size_t k1 = 0;
        for (size_t k = 0; k < points_.size(); ++k)
            if (FnmrAtMostFmr(points_[k]))
                k1 = k;
        size_t k2 = points_.size() - 1;
        for (size_t k = 0; k < points_.size(); ++k)
            if (FnmrAtLeastFmr(points_[k])) {
                k2 = k;
                break;
            }
        t1 = points_[k1];
        t2 = Lowest(k2);
        if (t1.fnmr + t1.fmr <= t2.fmr + t2.fnmr) {
            low = t1.fnmr;
            high = t1.fmr;
        } else {
            low = t2.fmr;
            high = t2.fnmr;
        }
    }

  private:
    using WideCount = unsigned __int128;
    static WideCount Wide(uint64_t v) { return v; }

    uint64_t genuine_ = 0, impostor_ = 0;
    std::vector<OperatingPoint> points_;
};

void CountScores(const std::vector<int> &list, std::map<int, std::pair<uint64_t, uint64_t>> &counts,
                 bool genuine) {
    for (int s : list)
        (genuine ? counts[s].first : counts[s].second)++;
}

} // namespace

ErrorRates ComputeErrorRates(std::vector<int> genuine, std::vector<int> impostor) {
    std::map<int, std::pair<uint64_t, uint64_t>> counts;
    CountScores(genuine, counts, true);
    CountScores(impostor, counts, false);
    std::vector<int> scores;
    std::vector<uint64_t> g, i;
    for (const auto &[score, count] : counts) {
        scores.push_back(score);
        g.push_back(count.first);
        i.push_back(count.second);
    }
    return ComputeErrorRatesFromCounts(scores, g, i);
}

ErrorRates ComputeErrorRatesFromCounts(const std::vector<int> &allScores,
                                       const std::vector<uint64_t> &allGenuine,
                                       const std::vector<uint64_t> &allImpostor) {
    // A score no comparison has adds no step: it is left out of the listed thresholds.
    std::vector<int> scores;
    std::vector<uint64_t> genuineCounts, impostorCounts;
    for (size_t k = 0; k < allScores.size(); ++k)
        if (allGenuine[k] + allImpostor[k] > 0) {
            scores.push_back(allScores[k]);
            genuineCounts.push_back(allGenuine[k]);
            impostorCounts.push_back(allImpostor[k]);
        }
    const CountCurve counts(scores, genuineCounts, impostorCounts);
    ErrorRates rates;
    rates.genuine = counts.Genuine();
    rates.impostor = counts.Impostor();
    if (!counts.Defined())
        return rates;
    rates.defined = true;
    for (const OperatingPoint &p : counts.Points())
        rates.curve.push_back({p.threshold, p.fmr, p.fnmr});

    counts.Eer(rates.t1, rates.t2, rates.eerLow, rates.eerHigh);
    rates.eer = (rates.eerLow + rates.eerHigh) / 2;
    rates.eerThreshold = rates.t2.threshold;

    const uint64_t i = counts.Impostor();
    rates.fmr100At = counts.Lowest(counts.FirstAllowed([&](uint64_t fm) { return fm * 100 <= i; }));
    rates.fmr1000At =
        counts.Lowest(counts.FirstAllowed([&](uint64_t fm) { return fm * 1000 <= i; }));
    rates.zeroFmrAt = counts.Lowest(counts.FirstAllowed([](uint64_t fm) { return fm == 0; }));
    // FMR only falls with the threshold: the highest threshold with FNMR 0 has the lowest FMR.
    const std::vector<OperatingPoint> &points = counts.Points();
    rates.zeroFnmrAt = points.front();
    for (const OperatingPoint &p : points)
        if (p.falseNonMatches == 0)
            rates.zeroFnmrAt = p;
    rates.fmr100 = rates.fmr100At.fnmr;
    rates.fmr1000 = rates.fmr1000At.fnmr;
    rates.zeroFmr = rates.zeroFmrAt.fnmr;
    rates.zeroFnmr = rates.zeroFnmrAt.fmr;
    return rates;
}

double EqualErrorRateFromCounts(const std::vector<int> &scores,
                                const std::vector<uint64_t> &genuineCounts,
                                const std::vector<uint64_t> &impostorCounts) {
    const CountCurve counts(scores, genuineCounts, impostorCounts);
    if (!counts.Defined())
        return 0;
    OperatingPoint t1, t2;
    double low = 0, high = 0;
    counts.Eer(t1, t2, low, high);
    return (low + high) / 2;
}

} // namespace benchcore::evaluation
