// Every figure of an evaluation, counted as the fingerprint verification competitions
// (FVC2002-2006) and ISO/IEC 19795-1 count them, each rate with its 95 % interval.
//
// Samples: a failure to acquire is a sample whose image could not be had (the file is not a
// readable image, or the module found no finger in it); a failure to enrol is a readable image
// the module refused (or could not be made to take). FTA = failures to acquire / samples tried;
// FTE = failures to enrol / samples acquired.
// Comparisons: REJENROLL counts the samples the module rejected (those given to it without a
// template coming back), REJNGRA and REJNIRA the genuine and impostor comparisons that were not
// scored (a rejected sample, or a match that failed).
// EER fuses the rejections as the competitions do: each rejected comparison scores 0, as if
// every rejected sample were a template that scores 0 against all others. EER* leaves them out.
#pragma once

#include "evaluation/eer_bootstrap.h"
#include "evaluation/error_rates.h"
#include "evaluation/evaluation_run.h"
#include "evaluation/proportion_interval.h"
#include "evaluation/sample_folder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace benchcore::evaluation {

// A rate as errors in trials, with its interval and, for a figure read at one threshold, that
// threshold.
struct RateFigure {
    double rate = 0;
    uint64_t errors = 0, trials = 0;
    Interval interval;
    bool atThreshold = false;
    int threshold = 0;
};

// The figures of one score set (with rejections fused, or without).
struct MatchingFigures {
    ErrorRates rates;
    BootstrapInterval eerInterval;       // over fingers
    RateFigure fmr100, fmr1000, zeroFmr; // each an FNMR, at the lowest threshold allowed
    RateFigure zeroFnmr;                 // an FMR, at the highest threshold with FNMR 0
};

// One finger's genuine comparisons, to find bad samples: its mean and lowest genuine score and
// its FNMR at the module's pass threshold (rejections fused, as scores of 0).
struct FingerFigure {
    long long finger = 0;
    uint64_t genuine = 0, rejected = 0;
    double meanScore = 0;
    int lowestScore = 0;
    RateFigure fnmrAtPass;
};

struct FigureOptions {
    int resamples = kDefaultResamples;
    uint64_t seed = kDefaultBootstrapSeed;
};

struct EvaluationFigures {
    int samples = 0, tried = 0;
    RateFigure failureToAcquire, failureToEnrol;
    uint64_t rejEnroll = 0, rejNgra = 0, rejNira = 0;
    MatchingFigures fused; // EER
    MatchingFigures star;  // EER*
    // Fingers with genuine comparisons, worst first: highest FNMR at the pass threshold, then
    // lowest mean genuine score.
    std::vector<FingerFigure> fingers;
    // Plain sentences naming each figure the data cannot resolve.
    std::vector<std::string> warnings;
};

EvaluationFigures ComputeFigures(const SampleFolder &folder, const EvaluationResult &result,
                                 const FigureOptions &options = {});

// The fewest comparisons that can show a rate of at most `rate` with no error observed (the rule
// of three: 3 / rate), e.g. 300 impostor comparisons for FMR100.
uint64_t ComparisonsToResolve(double rate);

} // namespace benchcore::evaluation
