// One evaluation on a module: every sample image is downloaded and its features extracted by the
// module (PSDownImage, PSGenChar), the template is kept on the PC (PSUpChar), and every planned
// pair is scored by the module (PSDownChar into buffers 1 and 2, PSMatch). Only the image buffer
// and the character buffers are used: the module's template library is never written, so a
// finished, stopped or failed run leaves every stored template as it was.
//
// A command that fails (the link or the module answering an error, not a refusal of the image)
// is tried once more; a sample or a pair that fails twice is recorded as failed and the run goes
// on. Only kMaxFailuresInRow failures one after the other (a module that has gone) end the run.
#pragma once

#include "evaluation/comparison_plan.h"
#include "evaluation/error_rates.h"
#include "evaluation/sample_folder.h"

#include <VantorAPIEx.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchcore::evaluation {

// What became of one sample.
struct Enrolment {
    enum class Outcome {
        NotTried,
        Enrolled,
        Unreadable, // failure to acquire: the file is not a readable image (or not a file)
        NoImage,    // failure to acquire: the module found no finger in the image
        Refused,    // failure to enrol: the module refused a readable image
        Failed,     // the commands for the sample failed twice (link or module error)
    } outcome = Outcome::NotTried;
    int code = 0; // PSGetImgDataFromBMP's result (Unreadable) or the module's / library's
    double extractionMs = 0;               // module time of PSGenChar
    std::vector<unsigned char> characters; // the uploaded template (Enrolled)
};

// The image reached the module: the sample takes part in the comparisons (a sample without a
// template counts as rejected there).
bool GivenToModule(Enrolment::Outcome outcome);

struct Comparison {
    enum class Outcome : uint8_t {
        Scored,
        NoTemplate, // a sample has no template (a rejected enrolment): not sent to the module
        Failed,     // the module could not score the pair, twice
    };
    PairKind kind = PairKind::Genuine;
    Outcome outcome = Outcome::Scored;
    int first = 0, second = 0; // indexes into SampleFolder::samples
    int score = 0;             // 0 unless scored
    int code = 0;              // the failing result (Failed)
    float ms = 0;              // module time of PSMatch (Scored)
};

enum class Phase { Images, Comparisons };

struct Progress {
    Phase phase = Phase::Images;
    uint64_t done = 0, total = 0;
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

// How the module's own time is taken out of a timed exchange. Over USB and UDisk the transfer
// of a short frame is negligible: the command/answer pair is timed. On a serial line the bytes
// of the exchange (and of a download still draining before it) cross the wire at its pace; their
// transfer time at lineBytesPerSecond is subtracted.
struct LineTiming {
    double lineBytesPerSecond = 0; // 0: timed over the command/answer pair
    int packetBytes = 128;         // data packet payload on this link
};

struct EvaluationOptions {
    ImpostorSet impostors = ImpostorSet::FirstSamples;
    LineTiming timing;
};

constexpr int kMaxFailuresInRow = 3;

struct EvaluationResult {
    enum class End { Finished, Stopped, Failed } end = End::Finished;
    int failureCode = 0;               // the library or module result that ended a failed run
    std::string failure;               // what failed, e.g. "PSMatch of 000010 and 000011"
    std::vector<Enrolment> enrolments; // one per SampleFolder::samples entry
    std::vector<Comparison> comparisons;
    uint64_t plannedComparisons = 0;
    double imagePhaseSeconds = 0, comparisonPhaseSeconds = 0;
    EvaluationOptions options;

    int Count(Enrolment::Outcome outcome) const;
    int FailedToAcquire() const; // Unreadable + NoImage
    int FailedToEnrol() const;   // Refused + Failed
    int Tried() const;           // samples not NotTried
    double MeanExtractionMs() const;
    double MeanComparisonMs() const;
    uint64_t Rejected(PairKind kind) const; // comparisons not scored
    // Scores of the scored comparisons; fused: with a score of 0 for every rejected one.
    std::vector<int> Scores(PairKind kind) const;
    std::vector<int> FusedScores(PairKind kind) const;
    ErrorRates Rates() const;      // EER*: scored comparisons only
    ErrorRates FusedRates() const; // EER: rejections fused as scores of 0
};

// The module's pass threshold for PSMatch.
constexpr int kModulePassScore = 50;

EvaluationResult Evaluate(DeviceHandle handle, unsigned int address, const SampleFolder &folder,
                          Observer &observer, const EvaluationOptions &options = {});

} // namespace benchcore::evaluation
