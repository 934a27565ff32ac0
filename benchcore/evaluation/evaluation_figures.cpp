/*
 * Turns the raw record of a run into error rates with intervals, figures for each finger and plain
 * warnings. ComputeFigures takes the sample counts from the result, then runs Matching twice over
 * the same comparisons, with rejections scored 0 and with them left out, and PerFinger once. Each
 * RateFigure is built through Figure, so its rate and its interval come from the same two counts.
 * Warn reads the finished fused figures, so it has to run last.
 */
#include "evaluation/evaluation_figures.h"

#include "evaluation/json_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace benchcore::evaluation {

namespace {

// The same limits as the fm * 100 and fm * 1000 tests in ComputeErrorRatesFromCounts. Change both
// together, or the warnings judge another limit than the one the figures were read at.
constexpr double kFmr100 = 0.01, kFmr1000 = 0.001;
constexpr double kRuleOfThree = 3.0;

// With no trials the rate is 0 instead of a division by zero, and ProportionInterval is still
// called, with 0 of 0.
RateFigure Figure(uint64_t errors, uint64_t trials) {
    RateFigure figure;
    figure.errors = errors;
    figure.trials = trials;
    figure.rate = trials ? double(errors) / double(trials) : 0;
    figure.interval = ProportionInterval(errors, trials);
    return figure;
}

// The genuine total must belong to the same ErrorRates as the point, or the rate here no longer
// equals p.fnmr.
RateFigure FnmrAt(const OperatingPoint &p, uint64_t genuine) {
    RateFigure figure = Figure(p.falseNonMatches, genuine);
    figure.atThreshold = true;
    figure.threshold = p.threshold;
    return figure;
}

RateFigure FmrAt(const OperatingPoint &p, uint64_t impostor) {
    RateFigure figure = Figure(p.falseMatches, impostor);
    figure.atThreshold = true;
    figure.threshold = p.threshold;
    return figure;
}

// Scores grouped by the finger of each comparison's first sample, for the bootstrap.
std::vector<FingerScores> ByFinger(const SampleFolder &folder, const EvaluationResult &result,
                                   bool fused) {
    // An ordered map hands the fingers to the bootstrap in ascending number, whatever order the
    // comparisons ran in, which keeps a seeded draw repeatable.
    std::map<long long, FingerScores> fingers;
    for (const Comparison &c : result.comparisons) {
        const bool scored = c.outcome == Comparison::Outcome::Scored;
        if (!scored && !fused)
            continue;
        // Reached only by comparisons that count: without fusing, a finger whose comparisons were
        // all rejected gets no entry and is not among the fingers drawn.
        FingerScores &f = fingers[folder.samples[c.first].finger];
        (c.kind == PairKind::Genuine ? f.genuine : f.impostor).push_back(scored ? c.score : 0);
    }
    std::vector<FingerScores> out;
    for (auto &[finger, scores] : fingers)
        out.push_back(std::move(scores));
    return out;
}

MatchingFigures Matching(const SampleFolder &folder, const EvaluationResult &result, bool fused,
                         const FigureOptions &options) {
    MatchingFigures figures;
    figures.rates = fused ? result.FusedRates() : result.Rates();
    // Undefined rates leave the remaining figures at their defaults and the EER interval
    // undefined, and no bootstrap is run.
    if (!figures.rates.defined)
        return figures;
    const uint64_t g = figures.rates.genuine, i = figures.rates.impostor;
    figures.fmr100 = FnmrAt(figures.rates.fmr100At, g);
    figures.fmr1000 = FnmrAt(figures.rates.fmr1000At, g);
    figures.zeroFmr = FnmrAt(figures.rates.zeroFmrAt, g);
    figures.zeroFnmr = FmrAt(figures.rates.zeroFnmrAt, i);
    // The same fused flag as for the rates above, so the interval describes the same set of scores
    // as the EER.
    figures.eerInterval =
        BootstrapEer(ByFinger(folder, result, fused), options.resamples, options.seed);
    return figures;
}

std::string Count(uint64_t n) {
    return std::to_string(n);
}

std::string PercentText(double fraction) {
    return FixedNumber(100 * fraction, 2) + " %";
}

// Judges only the fused set. Undefined rates end it at once: their zeros would set off the
// messages below, and the smaller of the two counts could be a zero divisor.
void Warn(EvaluationFigures &figures) {
    std::vector<std::string> &w = figures.warnings;
    const MatchingFigures &m = figures.fused;
    if (!m.rates.defined) {
        w.push_back("No error rates: they need both genuine and impostor comparisons.");
        return;
    }
    const uint64_t g = m.rates.genuine, i = m.rates.impostor;
    // FMR1000 needs 3 / 0.001 = 3000 impostor comparisons, so a run with 2999 is warned about and
    // one with 3000 is not.
    const auto resolvable = [&](const char *figure, double rate) {
        const uint64_t need = ComparisonsToResolve(rate);
        if (i < need)
            w.push_back(std::string(figure) + " is not resolvable: it needs at least " +
                        Count(need) + " impostor comparisons, this run has " + Count(i) + ".");
    };
    resolvable("FMR100", kFmr100);
    resolvable("FMR1000", kFmr1000);
    const auto zero = [&](const char *figure, const RateFigure &f, const char *kind) {
        if (f.errors == 0)
            w.push_back(std::string(figure) + " is 0 in " + Count(f.trials) + " " + kind +
                        " comparisons: it is only known to be below " +
                        PercentText(f.interval.high) + " (rule of three).");
    };
    // ZeroFMR is an FNMR, so its trials are genuine comparisons; ZeroFNMR is an FMR, so its trials
    // are impostor ones.
    zero("ZeroFMR", m.zeroFmr, "genuine");
    zero("ZeroFNMR", m.zeroFnmr, "impostor");
    // The shorter list limits what an EER of 0 can prove: 50 genuine and 2000 impostor comparisons
    // give 3 / 50, a bound of 6 %.
    if (m.rates.eer == 0)
        w.push_back("The EER is 0: with " + Count(g) + " genuine and " + Count(i) +
                    " impostor comparisons it is only known to be below " +
                    PercentText(kRuleOfThree / double(std::min(g, i))) + " (rule of three).");
    if (!m.eerInterval.defined)
        w.push_back("The EER has no interval: the bootstrap over fingers needs at least two "
                    "fingers with comparisons.");
}

std::vector<FingerFigure> PerFinger(const SampleFolder &folder, const EvaluationResult &result) {
    struct Sum {
        uint64_t genuine = 0, rejected = 0, below = 0;
        double total = 0;
        int lowest = 0;
    };
    std::map<long long, Sum> sums;
    for (const Comparison &c : result.comparisons) {
        if (c.kind != PairKind::Genuine)
            continue;
        Sum &sum = sums[folder.samples[c.first].finger];
        const bool scored = c.outcome == Comparison::Outcome::Scored;
        const int score = scored ? c.score : 0;
        // The first score is taken as it is; compared with the initial 0, no positive score could
        // become the lowest. The test relies on genuine being incremented afterwards.
        sum.lowest = sum.genuine == 0 ? score : std::min(sum.lowest, score);
        ++sum.genuine;
        sum.rejected += scored ? 0 : 1;
        sum.below += score < kModulePassScore ? 1 : 0;
        sum.total += score;
    }
    std::vector<FingerFigure> fingers;
    for (const auto &[finger, sum] : sums) {
        FingerFigure f;
        f.finger = finger;
        f.genuine = sum.genuine;
        f.rejected = sum.rejected;
        // An entry is created only for a genuine comparison that is then counted, so the divisor
        // is at least 1.
        f.meanScore = sum.total / double(sum.genuine);
        f.lowestScore = sum.lowest;
        f.fnmrAtPass = Figure(sum.below, sum.genuine);
        f.fnmrAtPass.atThreshold = true;
        f.fnmrAtPass.threshold = kModulePassScore;
        fingers.push_back(f);
    }
    // Equal fractions compare equal here, 1 of 4 and 2 of 8 both being 0.25, and then the lower
    // mean comes first. Fingers equal in both keep the ascending order of the map, because the
    // sort is stable.
    std::stable_sort(fingers.begin(), fingers.end(),
                     [](const FingerFigure &a, const FingerFigure &b) {
                         if (a.fnmrAtPass.rate != b.fnmrAtPass.rate)
                             return a.fnmrAtPass.rate > b.fnmrAtPass.rate;
                         return a.meanScore < b.meanScore;
                     });
    return fingers;
}

} // namespace

uint64_t ComparisonsToResolve(double rate) {
    // The small subtraction keeps a quotient that rounding left just above a whole number from
    // being raised by one. A true fraction still rounds up: 3 / 0.007 = 428.57 gives 429. The rate
    // must be above 0, since an infinite quotient cannot be converted.
    return static_cast<uint64_t>(std::ceil(kRuleOfThree / rate - 1e-9));
}

EvaluationFigures ComputeFigures(const SampleFolder &folder, const EvaluationResult &result,
                                 const FigureOptions &options) {
    EvaluationFigures figures;
    figures.samples = static_cast<int>(folder.samples.size());
    figures.tried = result.Tried();
    const int acquired = figures.tried - result.FailedToAcquire();
    figures.failureToAcquire = Figure(result.FailedToAcquire(), figures.tried);
    // Only acquired samples can fail to enrol: of 100 tried with 4 not acquired and 2 not
    // enrolled, FTA is 4 / 100 and FTE 2 / 96.
    figures.failureToEnrol = Figure(result.FailedToEnrol(), acquired > 0 ? acquired : 0);
    // Unreadable files are left out, as they never reached the module; samples in which it found
    // no image are included.
    figures.rejEnroll =
        uint64_t(result.Count(Enrolment::Outcome::NoImage) + result.FailedToEnrol());
    figures.rejNgra = result.Rejected(PairKind::Genuine);
    figures.rejNira = result.Rejected(PairKind::Impostor);
    figures.fused = Matching(folder, result, true, options);
    figures.star = Matching(folder, result, false, options);
    figures.fingers = PerFinger(folder, result);
    Warn(figures);
    return figures;
}

} // namespace benchcore::evaluation
