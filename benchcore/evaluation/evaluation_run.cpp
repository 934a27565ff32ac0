/*
 * Drives the module through two phases and derives the summary figures from what they record. The
 * image phase fills one enrolment per sample, and the comparison phase plans pairs from the
 * enrolled ones and sends their templates back for scoring. Both phases write into one shared
 * result, so a run that is stopped or fails still returns what it gathered. A bad image costs only
 * its own sample, while a failed transfer or an unexpected module code ends the run.
 */
#include "evaluation/evaluation_run.h"

#include <chrono>
#include <memory>
#include <sys/stat.h>

namespace benchcore::evaluation {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxImageBytes = 73728;
constexpr int kMaxTemplateBytes = 2048;
constexpr int kNoMatch = 8; // PSMatch's "did not match": the score is still valid

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Scales the average time per finished item to the items left: 10 s for 4 of 20 gives 10 / 4 * 16
// = 40 s. With nothing done there is no pace to use, so it returns 0.
double SecondsLeft(Clock::time_point start, int done, int total) {
    if (done <= 0)
        return 0;
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return elapsed / done * (total - done);
}

// The module refused the image (poor image, too few features) rather than the link failing.
bool ImageRefused(int code) {
    return code > 1;
}

// Holds the state of a single run. The folder and the observer are kept by reference and must
// outlive it. Go() moves the result out, so an instance serves for one call only.
class Run {
  public:
    Run(DeviceHandle handle, unsigned int address, const SampleFolder &folder, Observer &observer)
        : h_(handle), addr_(address), folder_(folder), observer_(observer) {
        // Sized once and never resized, so enrolments[i] belongs to samples[i] throughout and
        // references to its elements stay valid.
        result_.enrolments.resize(folder.samples.size());
    }

    EvaluationResult Go() {
        Clock::time_point start = Clock::now();
        bool imagesDone = Images();
        // Recorded before the early return, so a stopped or failed image phase still reports its
        // duration.
        result_.imagePhaseSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!imagesDone)
            return std::move(result_);
        start = Clock::now();
        Comparisons();
        result_.comparisonPhaseSeconds =
            std::chrono::duration<double>(Clock::now() - start).count();
        return std::move(result_);
    }

  private:
    // Returns false so that a bool step can record the failure and leave in one statement.
    bool Fail(int code, std::string what) {
        result_.end = EvaluationResult::End::Failed;
        result_.failureCode = code;
        result_.failure = std::move(what);
        return false;
    }
    bool Stopped() {
        if (!observer_.StopRequested())
            return false;
        // Nothing sets End::Finished explicitly: it is the initial value and survives unless this
        // method or Fail() replaces it.
        result_.end = EvaluationResult::End::Stopped;
        return true;
    }

    bool Images() {
        const int total = static_cast<int>(folder_.samples.size());
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < total; ++i) {
            if (Stopped())
                return false;
            if (!Image(i))
                return false;
            observer_.OnProgress({Phase::Images, i + 1, total, SecondsLeft(start, i + 1, total)});
        }
        return true;
    }

    // Extracts sample i into its template; false when the run has to end.
    bool Image(int i) {
        const Sample &sample = folder_.samples[i];
        Enrolment &enrolment = result_.enrolments[i];
        // Only a regular file (or a link to one) is read: a FIFO or a device named like a sample
        // would block or never end.
        struct stat st {};
        if (::stat(sample.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            enrolment.outcome = Enrolment::Outcome::Unreadable;
            enrolment.code = -6;
            // Returning true keeps the run going; the failure stays with this sample.
            return true;
        }
        int length = 0;
        int r = PSGetImgDataFromBMP(h_, sample.path.c_str(), image_, &length);
        if (r != 0) {
            enrolment.outcome = Enrolment::Outcome::Unreadable;
            enrolment.code = r;
            return true;
        }
        // The order is fixed by the module's buffers: the image must be in place before PSGenChar
        // extracts from it into character buffer 1, and PSUpChar then reads that buffer before the
        // next sample reuses it.
        r = PSDownImage(h_, addr_, image_, length);
        if (r != 0)
            return Fail(r, "PSDownImage of " + sample.name);
        const Clock::time_point start = Clock::now();
        r = PSGenChar(h_, addr_, 1);
        // Taken before the result is checked, because MeanExtractionMs() counts refused images
        // too.
        enrolment.extractionMs = MsSince(start);
        if (r != 0 && ImageRefused(r)) {
            enrolment.outcome = Enrolment::Outcome::Refused;
            enrolment.code = r;
            return true;
        }
        if (r != 0)
            return Fail(r, "PSGenChar of " + sample.name);
        unsigned char characters[kMaxTemplateBytes];
        length = 0;
        r = PSUpChar(h_, addr_, 1, characters, &length);
        // A success code with no bytes also ends the run, so an Enrolled sample has a non-empty
        // template for Download().
        if (r != 0 || length <= 0)
            return Fail(r != 0 ? r : -2, "PSUpChar of " + sample.name);
        enrolment.outcome = Enrolment::Outcome::Enrolled;
        enrolment.characters.assign(characters, characters + length);
        return true;
    }

    // Sends a kept template back into a character buffer. The sample must be Enrolled, which holds
    // for indexes from the plan because Comparisons() marks only those as usable.
    bool Download(int buffer, int sample) {
        const std::vector<unsigned char> &bytes = result_.enrolments[sample].characters;
        int r = PSDownChar(h_, addr_, buffer, bytes.data(), static_cast<int>(bytes.size()));
        if (r != 0)
            return Fail(r, "PSDownChar of " + folder_.samples[sample].name);
        return true;
    }

    void Comparisons() {
        std::vector<bool> usable;
        for (const Enrolment &e : result_.enrolments)
            usable.push_back(e.outcome == Enrolment::Outcome::Enrolled);
        const std::vector<SamplePair> pairs = PlanComparisons(folder_, usable);
        const int total = static_cast<int>(pairs.size());
        // Set before the loop, so an interrupted run shows how many pairs were planned beside
        // those scored.
        result_.plannedComparisons = total;
        result_.comparisons.reserve(pairs.size());
        const Clock::time_point start = Clock::now();
        // -1 is no sample index, so the first pair loads buffer 1. For one finger with samples 0,
        // 1 and 2 the pairs (0,1), (0,2), (1,2) load buffer 1 twice and buffer 2 three times. This
        // relies on buffer 1 surviving a match and a load of buffer 2.
        int inFirstBuffer = -1;
        for (int n = 0; n < total; ++n) {
            if (Stopped())
                return;
            const SamplePair &pair = pairs[n];
            // The plan keeps `first` over runs of pairs: buffer 1 is loaded once per run.
            if (pair.first != inFirstBuffer) {
                if (!Download(1, pair.first))
                    return;
                inFirstBuffer = pair.first;
            }
            if (!Download(2, pair.second))
                return;
            Comparison comparison{pair.kind, pair.first, pair.second, 0, 0};
            const Clock::time_point matchStart = Clock::now();
            int r = PSMatch(h_, addr_, &comparison.score);
            comparison.ms = MsSince(matchStart);
            // A "did not match" result is kept as a comparison. Dropping it would remove the low
            // scores and distort both error rates.
            if (r != 0 && r != kNoMatch) {
                Fail(r, "PSMatch of " + folder_.samples[pair.first].name + " and " +
                            folder_.samples[pair.second].name);
                return;
            }
            result_.comparisons.push_back(comparison);
            observer_.OnComparison(comparison);
            observer_.OnProgress(
                {Phase::Comparisons, n + 1, total, SecondsLeft(start, n + 1, total)});
        }
    }

    DeviceHandle h_;
    unsigned int addr_;
    const SampleFolder &folder_;
    Observer &observer_;
    EvaluationResult result_;
    unsigned char image_[kMaxImageBytes];
};

} // namespace

int EvaluationResult::FailedToEnrol() const {
    int failed = 0;
    for (const Enrolment &e : enrolments)
        if (e.outcome == Enrolment::Outcome::Unreadable || e.outcome == Enrolment::Outcome::Refused)
            ++failed;
    return failed;
}

// Divides by the samples tried, so one that was never reached does not dilute the rate: 2 failures
// in 40 tried out of 100 give 0.05. A sample whose download or extraction ended the run also stays
// NotTried.
double EvaluationResult::FailureToEnrolRate() const {
    int tried = 0;
    for (const Enrolment &e : enrolments)
        if (e.outcome != Enrolment::Outcome::NotTried)
            ++tried;
    return tried == 0 ? 0.0 : double(FailedToEnrol()) / tried;
}

double EvaluationResult::MeanExtractionMs() const {
    double sum = 0;
    int count = 0;
    // Unreadable files never reached PSGenChar, and their 0 ms would pull the mean down.
    for (const Enrolment &e : enrolments)
        if (e.outcome == Enrolment::Outcome::Enrolled || e.outcome == Enrolment::Outcome::Refused) {
            sum += e.extractionMs;
            ++count;
        }
    return count == 0 ? 0.0 : sum / count;
}

double EvaluationResult::MeanComparisonMs() const {
    double sum = 0;
    for (const Comparison &c : comparisons)
        sum += c.ms;
    return comparisons.empty() ? 0.0 : sum / double(comparisons.size());
}

std::vector<int> EvaluationResult::Scores(PairKind kind) const {
    std::vector<int> scores;
    for (const Comparison &c : comparisons)
        if (c.kind == kind)
            scores.push_back(c.score);
    return scores;
}

// Recomputed on each call from the scores so far. Genuine pairs are scored first, so a run that
// ends before its first impostor pair has no impostor scores and its rates are undefined.
ErrorRates EvaluationResult::Rates() const {
    return ComputeErrorRates(Scores(PairKind::Genuine), Scores(PairKind::Impostor));
}

EvaluationResult Evaluate(DeviceHandle handle, unsigned int address, const SampleFolder &folder,
                          Observer &observer) {
    // The image buffer is large; the run lives on the heap.
    auto run = std::make_unique<Run>(handle, address, folder, observer);
    return run->Go();
}

} // namespace benchcore::evaluation
