/*
 * Rebuilds the matching figures of finished runs from their scores.csv and compares them pair by
 * pair. ReadRun turns each line into a Comparison that refers to its samples by index, then passes
 * the whole to ComputeFigures. FigureOf picks one figure with its interval by name, and
 * CompareRuns sets those intervals side by side. No image is opened, so the sample paths stay
 * empty.
 */
#include "evaluation/run_comparison.h"

#include "files/regular_file.h"

#include <charconv>
#include <map>
#include <sstream>

namespace benchcore::evaluation {

namespace {

// A scores file of the largest run: kMaxComparisons lines of about 40 bytes.
constexpr size_t kMaxScoresBytes = 256u << 20;
// Both layouts are read; without the rejected column each line counts as scored.
constexpr char kHeader[] = "kind,first,second,score";
constexpr char kHeaderWithRejections[] = "kind,first,second,score,rejected";

// The whole text must be one number: "57" and "-3" pass, while "", "57x", "+5" and a value beyond
// long long fail.
bool Integer(const std::string &text, long long &value) {
    const char *end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && stop == end;
}

// The finger of a sample name "ffffffs": all digits but the last.
bool FingerOf(const std::string &name, long long &finger, int &index) {
    // The parser expects a file name, hence the added extension: "000013" gives finger 1 and index
    // 3.
    return ParseSampleName(name + ".bmp", finger, index);
}

} // namespace

bool ReadRun(const std::string &folder, const FigureOptions &options, ComparedRun &run,
             std::string &error) {
    // Nothing of an earlier read stays in run. After a false return it may hold the lines read so
    // far, so use it only after true.
    run = ComparedRun{};
    run.folder = folder;
    const std::string path = folder + "/scores.csv";
    std::vector<uint8_t> bytes;
    const FileRead read = ReadRegularFile(path, kMaxScoresBytes, bytes);
    if (read != FileRead::Ok) {
        error = DescribeFileRead(read, path, kMaxScoresBytes);
        return false;
    }
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::getline(text, line);
    const bool withRejections = line == kHeaderWithRejections;
    if (!withRejections && line != kHeader) {
        error = "'" + path + "' is not a scores file of an evaluation";
        return false;
    }
    std::map<std::string, int> index; // sample name -> index into run.samples.samples
    // Returns the index of a known name or appends a new sample, so names are numbered in order of
    // first appearance. False when the name does not parse.
    auto sample = [&](const std::string &name, int &at) {
        auto found = index.find(name);
        if (found != index.end()) {
            at = found->second;
            return true;
        }
        Sample s;
        if (!FingerOf(name, s.finger, s.index))
            return false;
        s.name = name;
        at = static_cast<int>(run.samples.samples.size());
        index.emplace(name, at);
        run.samples.samples.push_back(s);
        return true;
    };
    for (long long number = 2; std::getline(text, line); ++number) {
        std::istringstream fields(line);
        std::string kind, first, second, score, rejected = "0";
        long long value = 0, flag = 0;
        Comparison c;
        // The order matters: the sample lookups come last, so a line with a bad number or kind
        // adds no samples. Without the rejected column the score takes the rest of the line, and
        // an extra field makes Integer fail. "genuine,000010,000011,57,0" as the first comparison
        // gives indexes 0 and 1, score 57 and no rejection.
        const bool ok = std::getline(fields, kind, ',') && std::getline(fields, first, ',') &&
                        std::getline(fields, second, ',') &&
                        std::getline(fields, score, withRejections ? ',' : '\n') &&
                        (!withRejections || std::getline(fields, rejected)) &&
                        Integer(score, value) && Integer(rejected, flag) &&
                        (kind == "genuine" || kind == "impostor") && sample(first, c.first) &&
                        sample(second, c.second);
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": not a comparison: " + line;
            return false;
        }
        c.kind = kind == "genuine" ? PairKind::Genuine : PairKind::Impostor;
        c.score = static_cast<int>(value);
        // The file does not say why a comparison was rejected, so each non-zero flag becomes
        // NoTemplate.
        c.outcome = flag ? Comparison::Outcome::NoTemplate : Comparison::Outcome::Scored;
        run.result.comparisons.push_back(c);
    }
    // One default entry per sample keeps enrolments parallel to samples; it waits until the loop
    // has found every sample.
    run.result.enrolments.resize(run.samples.samples.size());
    run.figures = ComputeFigures(run.samples, run.result, options);
    return true;
}

std::vector<std::string> ComparedFigureNames() {
    return {"EER", "EER*", "FMR100", "FMR1000", "ZeroFMR", "ZeroFNMR"};
}

FigureInterval FigureOf(const EvaluationFigures &figures, const std::string &name) {
    FigureInterval f;
    const MatchingFigures &m = name == "EER*" ? figures.star : figures.fused;
    // Without defined rates the result stays at zero with defined false, which keeps CompareRuns
    // from resolving it.
    if (!m.rates.defined)
        return f;
    if (name == "EER" || name == "EER*") {
        f.value = m.rates.eer;
        f.defined = m.eerInterval.defined;
        f.low = m.eerInterval.low;
        f.high = m.eerInterval.high;
        return f;
    }
    // A name not tested here falls through to ZeroFNMR, so pass only names from
    // ComparedFigureNames.
    const RateFigure &rate = name == "FMR100"    ? m.fmr100
                             : name == "FMR1000" ? m.fmr1000
                             : name == "ZeroFMR" ? m.zeroFmr
                                                 : m.zeroFnmr;
    f.value = rate.rate;
    f.defined = rate.interval.method != Interval::Method::None;
    f.low = rate.interval.low;
    f.high = rate.interval.high;
    return f;
}

std::vector<FigureDifference> CompareRuns(const std::vector<ComparedRun> &runs) {
    std::vector<FigureDifference> differences;
    // Each pair appears once, with a < b: three runs give 3 pairs for each of 6 figures, 18
    // entries. Fewer than two runs give none.
    for (const std::string &name : ComparedFigureNames())
        for (size_t a = 0; a < runs.size(); ++a)
            for (size_t b = a + 1; b < runs.size(); ++b) {
                const FigureInterval x = FigureOf(runs[a].figures, name),
                                     y = FigureOf(runs[b].figures, name);
                FigureDifference d;
                d.figure = name;
                d.first = a;
                d.second = b;
                // Intervals 0.010 to 0.014 and 0.016 to 0.021 are resolved, as 0.014 < 0.016;
                // intervals that share an end point are not.
                d.resolved = x.defined && y.defined && (x.high < y.low || y.high < x.low);
                // Set even when unresolved, and a tie goes to the first run, so read it only
                // together with resolved.
                d.lower = x.value <= y.value ? a : b;
                differences.push_back(d);
            }
    return differences;
}

} // namespace benchcore::evaluation
