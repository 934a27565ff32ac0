/*
 * Runs an evaluation on the module in two phases. The first sends each image to the module, has it
 * extract a template and keeps that template in host memory; the second loads templates back in
 * pairs, matches them and records a score or a rejection. A sample or pair that fails is recorded
 * and passed over, and only a row of failures or a stop request ends the run early, with what was
 * gathered so far still returned. The EvaluationResult methods then derive counts, means and score
 * lists from those records.
 */
#include "evaluation/evaluation_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sys/stat.h>

namespace benchcore::evaluation {

namespace {

using Clock = std::chrono::steady_clock;

// Size of image_. PSGetImgDataFromBMP is not told this size, so it has to cover the largest image
// that call writes.
constexpr int kMaxImageBytes = 73728;
constexpr int kMaxTemplateBytes = 2048;
constexpr int kNoMatch = PS_NO_MATCH;      // PSMatch's "did not match": the score is still valid
constexpr int kNoFinger = PS_NO_FINGER;    // no finger in the image
constexpr int kNoImage = PS_INVALID_IMAGE; // no valid image in the image buffer
// Recorded for a path that is not a regular file, where no library call was made that could supply
// a code.
constexpr int kNotRegularFile = PS_ERR_CREATE_FILE;
constexpr int kAttempts = 2; // a failing command is tried once more
// Bytes of the frames around the data, on the wire: a command frame is 11 bytes of header,
// address, packet id, length and checksum plus the instruction and its parameters; an answer
// the same around its confirmation code and values; a data packet 11 around its payload.
constexpr int kFrameBytes = 11;
constexpr int kDownloadCommandBytes = kFrameBytes + 2; // instruction + buffer (09) / none (0B)
constexpr int kPlainAnswerBytes = kFrameBytes + 1;
constexpr int kGenCharCommandBytes = kFrameBytes + 2;
constexpr int kMatchCommandBytes = kFrameBytes + 1;
// One byte of confirmation code, as in the plain answer, and two more of values: 14 bytes in all.
constexpr int kMatchAnswerBytes = kFrameBytes + 3;

// Measured on the steady clock, so a change of the system time during a run cannot distort a
// duration.
double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Assumes the rest goes at the average pace so far: 20 of 100 done in 10 s leaves 10 / 20 * 80 =
// 40 s. done must not exceed total, or the unsigned difference wraps.
double SecondsLeft(Clock::time_point start, uint64_t done, uint64_t total) {
    if (done == 0)
        return 0;
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return elapsed / double(done) * double(total - done);
}

// The module refused the image (poor image, too few features) rather than the link failing.
bool ImageRefused(int code) {
    // Code 1 and negative codes count as failures of the exchange and lead to a retry; higher ones
    // are the module's verdict on the image, which a retry would not be expected to change.
    return code > 1;
}

// State of one run. The folder and the observer are held by reference and must outlive it, and Go
// may be called only once, because it moves the result out.
class Run {
  public:
    Run(DeviceHandle handle, unsigned int address, const SampleFolder &folder, Observer &observer,
        const EvaluationOptions &options)
        : h_(handle), addr_(address), folder_(folder), observer_(observer), options_(options) {
        // Sized in advance so that enrolment i belongs to sample i. Samples not reached before an
        // early end keep their initial outcome.
        result_.enrolments.resize(folder.samples.size());
        result_.options = options;
    }

    EvaluationResult Go() {
        Clock::time_point start = Clock::now();
        bool imagesDone = Images();
        // Taken before the early return, so a stopped or failed image phase still reports how long
        // it lasted.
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
    // Returns false so that a caller can pass it straight on as its own signal to end the run.
    bool Fail(int code, std::string what) {
        result_.end = EvaluationResult::End::Failed;
        result_.failureCode = code;
        result_.failure = std::move(what);
        return false;
    }
    bool Stopped() {
        if (!observer_.StopRequested())
            return false;
        result_.end = EvaluationResult::End::Stopped;
        return true;
    }
    // Counts a failure that survived its retry; false when too many came one after the other.
    bool Failure(int code, const std::string &what) {
        // The count runs on from the image phase into the comparisons. Only an answer from the
        // module resets it: unreadable files and pairs without templates leave it as it is.
        if (++failuresInRow_ < kMaxFailuresInRow)
            return true;
        return Fail(code, what + " (" + std::to_string(kMaxFailuresInRow) +
                              " failures one after the other)");
    }

    // The module's own time of an exchange that began at start and moved wireBytes on the line.
    double ModuleMs(Clock::time_point start, double wireBytes) const {
        const double ms = MsSince(start);
        if (options_.timing.lineBytesPerSecond <= 0)
            return ms;
        // With 1000 bytes on a line of 10000 bytes per second, 100 ms are taken off, so a span of
        // 250 ms gives 150 ms. The transfer time is calculated, not measured, and can exceed a
        // short span, hence the floor at 0.
        return std::max(0.0, ms - 1000.0 * wireBytes / options_.timing.lineBytesPerSecond);
    }
    // Payload plus one frame for each packet, the last one perhaps part full: 300 bytes in packets
    // of 128 take 3 packets, so 300 + 33 = 333 bytes. The minimum of 1 prevents a division by
    // zero.
    double DataBytes(int length) const {
        const int packet = std::max(1, options_.timing.packetBytes);
        const int packets = (length + packet - 1) / packet;
        return double(length) + double(packets) * kFrameBytes;
    }
    bool Serial() const { return options_.timing.lineBytesPerSecond > 0; }

    bool Images() {
        const uint64_t total = folder_.samples.size();
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < folder_.samples.size(); ++i) {
            // Asked between samples only, so a sample already begun is finished first.
            if (Stopped())
                return false;
            if (!Image(static_cast<int>(i)))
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
            // One bad file does not end the run: true lets the loop go on to the next sample.
            enrolment.outcome = Enrolment::Outcome::Unreadable;
            enrolment.code = kNotRegularFile;
            return true;
        }
        int length = 0;
        // Read from disk once; a second attempt sends the same bytes from image_ again.
        int r = PSGetImgDataFromBMP(h_, sample.path.c_str(), image_, &length);
        if (r != 0) {
            enrolment.outcome = Enrolment::Outcome::Unreadable;
            enrolment.code = r;
            return true;
        }
        std::string what;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            r = Extract(sample, enrolment, length, what);
            // Extract sets an outcome only when it returns 0, so a failed try leaves NotTried in
            // place and the loop goes round again.
            if (r == 0 || enrolment.outcome != Enrolment::Outcome::NotTried)
                break;
        }
        // Even a refusal proves that the module answers, so it breaks the row of failures.
        if (enrolment.outcome != Enrolment::Outcome::NotTried) {
            failuresInRow_ = 0;
            return true;
        }
        enrolment.outcome = Enrolment::Outcome::Failed;
        enrolment.code = r;
        return Failure(r, what);
    }

    // One try at the image's template: 0 with the outcome set, or the failing result.
    int Extract(const Sample &sample, Enrolment &enrolment, int length, std::string &what) {
        // Starts before the download because on a serial line the span has to cover every byte
        // that is subtracted later.
        const Clock::time_point start = Clock::now();
        int r = PSDownImage(h_, addr_, image_, length);
        if (r != 0) {
            what = "PSDownImage of " + sample.name;
            return r;
        }
        // Over USB the extraction alone is timed; on a serial line the image may still be on
        // its way, so the whole span less the bytes' transfer time is taken.
        const Clock::time_point extraction = Clock::now();
        // Works on the image just downloaded and leaves its features in buffer 1, from which
        // PSUpChar fetches them below.
        r = PSGenChar(h_, addr_, 1);
        // Set before the result is looked at, so a refused image has a time too, which
        // MeanExtractionMs uses. On a serial line the commands and answers add 13 + 12 + 13 + 12 =
        // 50 bytes to the image data.
        enrolment.extractionMs =
            Serial()
                ? ModuleMs(start, kDownloadCommandBytes + kPlainAnswerBytes + DataBytes(length) +
                                      kGenCharCommandBytes + kPlainAnswerBytes)
                : MsSince(extraction);
        // Has to come before the test for a refusal: these codes must count as failures to
        // acquire, and ImageRefused would claim any of them above 1 as a failure to enrol.
        if (r == kNoFinger || r == kNoImage) {
            enrolment.outcome = Enrolment::Outcome::NoImage;
            enrolment.code = r;
            return 0;
        }
        if (r != 0 && ImageRefused(r)) {
            enrolment.outcome = Enrolment::Outcome::Refused;
            enrolment.code = r;
            return 0;
        }
        if (r != 0) {
            what = "PSGenChar of " + sample.name;
            return r;
        }
        unsigned char characters[kMaxTemplateBytes];
        int bytes = 0;
        r = PSUpChar(h_, addr_, 1, characters, &bytes);
        // Success without any bytes is no usable template. It gets a code of its own, -2, since
        // returning 0 would tell the caller that the try had worked.
        if (r != 0 || bytes <= 0) {
            what = "PSUpChar of " + sample.name;
            return r != 0 ? r : -2;
        }
        enrolment.outcome = Enrolment::Outcome::Enrolled;
        // Kept on the host because the next sample's extraction reuses buffer 1; the comparisons
        // send it back from here.
        enrolment.characters.assign(characters, characters + bytes);
        return 0;
    }

    // Needs a sample that was enrolled, as the others have no characters to send. The bytes are
    // added to wireBytes, so one total covers both downloads of a pair.
    int Download(int buffer, int sample, double &wireBytes, std::string &what) {
        const std::vector<unsigned char> &bytes = result_.enrolments[sample].characters;
        int r = PSDownChar(h_, addr_, buffer, bytes.data(), static_cast<int>(bytes.size()));
        wireBytes += kDownloadCommandBytes + kPlainAnswerBytes + DataBytes(int(bytes.size()));
        if (r != 0)
            what = "PSDownChar of " + folder_.samples[sample].name;
        return r;
    }

    // One try at a pair's score: 0, or the failing result.
    int Score(const SamplePair &pair, Comparison &comparison, std::string &what) {
        const Clock::time_point start = Clock::now();
        double wireBytes = 0;
        // The plan keeps `first` over runs of pairs: buffer 1 is loaded once per run.
        if (pair.first != inFirstBuffer_) {
            // Cleared before the download: if that fails, the old index must not go on vouching
            // for a buffer that may be partly overwritten.
            inFirstBuffer_ = -1;
            if (int r = Download(1, pair.first, wireBytes, what))
                return r;
            inFirstBuffer_ = pair.first;
        }
        if (int r = Download(2, pair.second, wireBytes, what))
            return r;
        const Clock::time_point matchStart = Clock::now();
        int r = PSMatch(h_, addr_, &comparison.score);
        // wireBytes holds only the downloads made in this call, so a pair that found its first
        // template already loaded has just one subtracted, plus 12 + 14 bytes for the match. Over
        // USB the downloads are outside the measured span.
        comparison.ms = static_cast<float>(
            Serial() ? ModuleMs(start, wireBytes + kMatchCommandBytes + kMatchAnswerBytes)
                     : MsSince(matchStart));
        // "Did not match" is a valid result and keeps its score, which the rates need for impostor
        // pairs. After any other code the score is cleared, in case the call wrote one.
        if (r != 0 && r != kNoMatch) {
            comparison.score = 0;
            what = "PSMatch of " + folder_.samples[pair.first].name + " and " +
                   folder_.samples[pair.second].name;
            return r;
        }
        return 0;
    }

    bool Compare(const SamplePair &pair) {
        Comparison comparison;
        comparison.kind = pair.kind;
        comparison.first = pair.first;
        comparison.second = pair.second;
        // A pair lacking a template costs no exchange with the module but is still recorded, so
        // that the fused rates can count it as a score of 0.
        const bool bothEnrolled =
            result_.enrolments[pair.first].outcome == Enrolment::Outcome::Enrolled &&
            result_.enrolments[pair.second].outcome == Enrolment::Outcome::Enrolled;
        bool going = true;
        if (!bothEnrolled) {
            comparison.outcome = Comparison::Outcome::NoTemplate;
        } else {
            std::string what;
            int r = 0;
            for (int attempt = 0; attempt < kAttempts; ++attempt) {
                r = Score(pair, comparison, what);
                if (r == 0)
                    break;
                // Makes the next attempt, or the next pair if this was the last one, load buffer 1
                // again.
                inFirstBuffer_ = -1; // what the buffers hold after a failure is not known
            }
            if (r == 0) {
                failuresInRow_ = 0;
            } else {
                comparison.outcome = Comparison::Outcome::Failed;
                comparison.code = r;
                // A failed attempt may have left its own time here.
                comparison.ms = 0;
                going = Failure(r, what);
            }
        }
        // Done even when the run is about to end, so the failure that ended it is in the result
        // and reaches the observer.
        result_.comparisons.push_back(comparison);
        observer_.OnComparison(comparison);
        return going;
    }

    void Comparisons() {
        std::vector<bool> planned;
        // Refused and failed samples stay in the plan and turn into rejected comparisons;
        // unreadable files take no part in it.
        for (const Enrolment &e : result_.enrolments)
            planned.push_back(GivenToModule(e.outcome));
        const ComparisonPlan plan(folder_, planned, options_.impostors);
        const uint64_t total = plan.Count();
        result_.plannedComparisons = total;
        // The cap bounds the memory claimed in advance, not the number of comparisons that can be
        // stored.
        result_.comparisons.reserve(static_cast<size_t>(std::min(total, kMaxComparisons)));
        const Clock::time_point start = Clock::now();
        uint64_t done = 0;
        plan.ForEach([&](const SamplePair &pair) {
            // The stop request is checked first, so no new pair is started after it. Returning
            // false tells the plan to end its walk.
            if (Stopped() || !Compare(pair))
                return false;
            ++done;
            observer_.OnProgress(
                {Phase::Comparisons, done, total, SecondsLeft(start, done, total)});
            return true;
        });
    }

    DeviceHandle h_;
    unsigned int addr_;
    const SampleFolder &folder_;
    Observer &observer_;
    const EvaluationOptions options_;
    EvaluationResult result_;
    // Index of the sample whose template is known to be in the module's buffer 1, or -1 when
    // unknown. It starts at -1 because the image phase leaves its own last features there.
    int inFirstBuffer_ = -1;
    int failuresInRow_ = 0;
    unsigned char image_[kMaxImageBytes];
};

} // namespace

// Without a default label, a compiler can warn when a new outcome is not handled here; the return
// after the switch covers values outside the enumeration.
bool GivenToModule(Enrolment::Outcome outcome) {
    switch (outcome) {
    case Enrolment::Outcome::Enrolled:
    case Enrolment::Outcome::NoImage:
    case Enrolment::Outcome::Refused:
    case Enrolment::Outcome::Failed: return true;
    case Enrolment::Outcome::NotTried:
    case Enrolment::Outcome::Unreadable: return false;
    }
    return false;
}

int EvaluationResult::Count(Enrolment::Outcome outcome) const {
    return static_cast<int>(
        std::count_if(enrolments.begin(), enrolments.end(),
                      [&](const Enrolment &e) { return e.outcome == outcome; }));
}

int EvaluationResult::FailedToAcquire() const {
    return Count(Enrolment::Outcome::Unreadable) + Count(Enrolment::Outcome::NoImage);
}

int EvaluationResult::FailedToEnrol() const {
    return Count(Enrolment::Outcome::Refused) + Count(Enrolment::Outcome::Failed);
}

// Outcomes other than NotTried and Enrolled fall under exactly one of the two failure counts
// above. A run of 100 samples stopped after 40 gives 40, so its rates are not diluted by samples
// never reached.
int EvaluationResult::Tried() const {
    return static_cast<int>(enrolments.size()) - Count(Enrolment::Outcome::NotTried);
}

// Refused images count, since the module did work on them. Images without a finger and failed
// exchanges are left out, although a time may be stored for them.
double EvaluationResult::MeanExtractionMs() const {
    double sum = 0;
    int count = 0;
    for (const Enrolment &e : enrolments)
        if (e.outcome == Enrolment::Outcome::Enrolled || e.outcome == Enrolment::Outcome::Refused) {
            sum += e.extractionMs;
            ++count;
        }
    return count == 0 ? 0.0 : sum / count;
}

// Rejected pairs are skipped; their time of 0 would pull the mean down.
double EvaluationResult::MeanComparisonMs() const {
    double sum = 0;
    uint64_t count = 0;
    for (const Comparison &c : comparisons)
        if (c.outcome == Comparison::Outcome::Scored) {
            sum += c.ms;
            ++count;
        }
    return count == 0 ? 0.0 : sum / double(count);
}

// Covers both pairs without a template and matches that failed, so Rejected plus the size of
// Scores equals the size of FusedScores for a kind.
uint64_t EvaluationResult::Rejected(PairKind kind) const {
    return static_cast<uint64_t>(
        std::count_if(comparisons.begin(), comparisons.end(), [&](const Comparison &c) {
            return c.kind == kind && c.outcome != Comparison::Outcome::Scored;
        }));
}

std::vector<int> EvaluationResult::Scores(PairKind kind) const {
    std::vector<int> scores;
    for (const Comparison &c : comparisons)
        if (c.kind == kind && c.outcome == Comparison::Outcome::Scored)
            scores.push_back(c.score);
    return scores;
}

// Each rejection stays in the list as a 0: two scores of 80 and 55 and one rejected pair give 80,
// 55, 0 here, but only 80, 55 from Scores.
std::vector<int> EvaluationResult::FusedScores(PairKind kind) const {
    std::vector<int> scores;
    for (const Comparison &c : comparisons)
        if (c.kind == kind)
            scores.push_back(c.outcome == Comparison::Outcome::Scored ? c.score : 0);
    return scores;
}

ErrorRates EvaluationResult::Rates() const {
    return ComputeErrorRates(Scores(PairKind::Genuine), Scores(PairKind::Impostor));
}

// Has the larger denominators of the two whenever a pair was rejected. The added zeros raise FNMR
// on the genuine side and lower FMR on the impostor side at thresholds above 0.
ErrorRates EvaluationResult::FusedRates() const {
    return ComputeErrorRates(FusedScores(PairKind::Genuine), FusedScores(PairKind::Impostor));
}

EvaluationResult Evaluate(DeviceHandle handle, unsigned int address, const SampleFolder &folder,
                          Observer &observer, const EvaluationOptions &options) {
    // The image buffer is large; the run lives on the heap.
    auto run = std::make_unique<Run>(handle, address, folder, observer, options);
    return run->Go();
}

} // namespace benchcore::evaluation
