// One evaluation on a module: every sample image is downloaded and its features extracted by the
// module (PSDownImage, PSGenChar), the template is kept on the PC (PSUpChar), and every planned
// pair is scored by the module (PSDownChar into buffers 1 and 2, PSMatch). Only the image buffer
// and the character buffers are used: the module's template library is never written, so a
// finished, stopped or failed run leaves every stored template as it was.
#pragma once

#include "evaluation/comparison_plan.h"
#include "evaluation/error_rates.h"
#include "evaluation/sample_folder.h"

#include <VantorAPIEx.h>

#include <string>
#include <vector>

namespace benchcore::evaluation {

// What became of one sample.
struct Enrolment {
    enum class Outcome { NotTried, Enrolled, Unreadable, Refused } outcome = Outcome::NotTried;
    int code = 0;            // PSGetImgDataFromBMP's result (Unreadable) or PSGenChar's (Refused)
    double extractionMs = 0; // the PSGenChar call
    std::vector<unsigned char> characters; // the uploaded template (Enrolled)
};

struct Comparison {
    PairKind kind = PairKind::Genuine;
    int first = 0, second = 0; // indexes into SampleFolder::samples
    int score = 0;
    double ms = 0; // the PSMatch call
};

enum class Phase { Images, Comparisons };

struct Progress {
    Phase phase = Phase::Images;
    int done = 0, total = 0;
    double secondsLeft = 0; // of this phase, from the pace so far
};

// Receives the run's progress; called on the thread that runs the evaluation.
class Observer {
  public:
    virtual ~Observer() = default;
    virtual void OnProgress(const Progress &) {}
    virtual void OnComparison(const Comparison &) {}
    // Polled before every image and every comparison.
    virtual bool StopRequested() { return false; }
};

struct EvaluationResult {
    enum class End { Finished, Stopped, Failed } end = End::Finished;
    int failureCode = 0;               // the library or module result that ended a failed run
    std::string failure;               // what failed, e.g. "PSMatch of 000010 and 000011"
    std::vector<Enrolment> enrolments; // one per SampleFolder::samples entry
    std::vector<Comparison> comparisons;
    int plannedComparisons = 0;
    double imagePhaseSeconds = 0, comparisonPhaseSeconds = 0;

    int FailedToEnrol() const;
    double FailureToEnrolRate() const; // of the samples tried
    double MeanExtractionMs() const;
    double MeanComparisonMs() const;
    std::vector<int> Scores(PairKind kind) const;
    ErrorRates Rates() const;
};

// The module's pass threshold for PSMatch.
constexpr int kModulePassScore = 50;

EvaluationResult Evaluate(DeviceHandle handle, unsigned int address, const SampleFolder &folder,
                          Observer &observer);

} // namespace benchcore::evaluation
