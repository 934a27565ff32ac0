/*
 * Turns a finished, stopped or failed evaluation into three texts: a CSV of the comparisons, a
 * JSON summary and an HTML page. The functions only build and return strings from the result and
 * the figures computed beforehand; they measure nothing and write no file. The JSON and the page
 * share FailureReason, EndName and the number formatting, so both describe a run in the same
 * words. Comparisons refer to samples by index, so the folder passed in must be the one that was
 * evaluated.
 */
#include "evaluation/report_files.h"

#include "evaluation/json_writer.h"
#include "texts/markup_text.h"

#include <ctime>

namespace benchcore::evaluation {

namespace {

// Limits the HTML table only; the JSON summary lists every finger in the figures.
constexpr size_t kWorstFingersShown = 10;

const char *KindName(PairKind kind) {
    return kind == PairKind::Genuine ? "genuine" : "impostor";
}

// Takes a fraction, not a percentage: 0.0125 gives "1.250 %".
std::string Percent(double fraction, int decimals = 3) {
    return FixedNumber(100.0 * fraction, decimals) + " %";
}

// An empty list still gives an empty array, so the key before it always has a value.
void Names(JsonWriter &json, const std::vector<std::string> &names) {
    json.BeginArray();
    for (const std::string &name : names)
        json.Text(name);
    json.EndArray();
}

// The fields keep the order of the list, and all values are written as strings, numbers included.
void Fields(JsonWriter &json, const TextFields &fields) {
    json.BeginObject();
    for (const auto &[key, value] : fields)
        json.Key(key).Text(value);
    json.EndObject();
}

// With no trials the interval is written as 0 to 1 with the method "none", so a reader finds the
// same three keys in every case.
void IntervalJson(JsonWriter &json, const Interval &interval) {
    json.BeginObject()
        .Key("low")
        .Number(interval.low)
        .Key("high")
        .Number(interval.high)
        .Key("method")
        .Text(MethodName(interval.method))
        .EndObject();
}

// Writes a flat group of keys sharing one name, for example fmr100, fmr100_errors, fmr100_trials
// and fmr100_interval. It must be called inside an open object. The threshold key is left out for
// a rate that does not belong to a threshold.
void RateJson(JsonWriter &json, const char *name, const RateFigure &figure) {
    json.Key(name).Number(figure.rate);
    json.Key(std::string(name) + "_errors").Unsigned(figure.errors);
    json.Key(std::string(name) + "_trials").Unsigned(figure.trials);
    json.Key(std::string(name) + "_interval");
    IntervalJson(json, figure.interval);
    if (figure.atThreshold)
        json.Key(std::string(name) + "_threshold").Integer(figure.threshold);
}

// The matching figures of one score set; prefix "" for EER (fused), "star_" for EER*.
void MatchingJson(JsonWriter &json, const std::string &prefix, const MatchingFigures &m) {
    const ErrorRates &r = m.rates;
    // Without defined rates only these five keys appear, each null; the counts, thresholds and
    // intervals are absent, so a reader of the summary must not count on them.
    if (!r.defined) {
        for (const char *key : {"eer", "fmr100", "fmr1000", "zero_fmr", "zero_fnmr"})
            json.Key(prefix + key).Null();
        return;
    }
    json.Key(prefix + "genuine_comparisons").Unsigned(r.genuine);
    json.Key(prefix + "impostor_comparisons").Unsigned(r.impostor);
    json.Key(prefix + "eer").Number(r.eer);
    json.Key(prefix + "eer_low").Number(r.eerLow);
    json.Key(prefix + "eer_high").Number(r.eerHigh);
    json.Key(prefix + "eer_threshold").Integer(r.eerThreshold);
    json.Key(prefix + "eer_t1").Integer(r.t1.threshold);
    json.Key(prefix + "eer_t2").Integer(r.t2.threshold);
    // The key is already written, so exactly one value has to follow: the bootstrap object, or
    // null when no interval could be given.
    json.Key(prefix + "eer_interval");
    if (m.eerInterval.defined)
        json.BeginObject()
            .Key("low")
            .Number(m.eerInterval.low)
            .Key("high")
            .Number(m.eerInterval.high)
            .Key("method")
            .Text("subsets-bootstrap")
            .Key("resamples")
            .Integer(m.eerInterval.resamples)
            .Key("seed")
            .Unsigned(m.eerInterval.seed)
            .EndObject();
    else
        json.Null();
    // The temporary name lives until the end of the call, and RateJson copies it into its keys, so
    // passing c_str() is enough.
    RateJson(json, (prefix + "fmr100").c_str(), m.fmr100);
    RateJson(json, (prefix + "fmr1000").c_str(), m.fmr1000);
    RateJson(json, (prefix + "zero_fmr").c_str(), m.zeroFmr);
    RateJson(json, (prefix + "zero_fnmr").c_str(), m.zeroFnmr);
}

// The text starts with a space so that it can be appended straight to a rate; without trials it is
// empty and leaves no gap. Bounds of 0.01 and 0.025 give " [1.00 %, 2.50 %]".
std::string Interval95(const Interval &interval) {
    if (interval.method == Interval::Method::None)
        return "";
    return " [" + Percent(interval.low, 2) + ", " + Percent(interval.high, 2) + "]";
}

// For 5 errors in 400 trials the row starts with "1.250 %", then come the interval and "(5 of
// 400)", and the threshold if the figure has one.
std::string RateRow(const RateFigure &f) {
    std::string text = Percent(f.rate) + Interval95(f.interval) + " (" + std::to_string(f.errors) +
                       " of " + std::to_string(f.trials) + ")";
    if (f.atThreshold)
        text += " at threshold " + std::to_string(f.threshold);
    return text;
}

// The suffix goes on every row name, which keeps the rows of the two score sets apart in one
// table. Undefined rates leave a single EER row with a dash.
void MatchingRows(TextFields &rows, const std::string &suffix, const MatchingFigures &m) {
    const ErrorRates &r = m.rates;
    if (!r.defined) {
        rows.push_back({"EER" + suffix, "-"});
        return;
    }
    // The first bracket holds the lower and upper EER values of the rates themselves; it is not a
    // confidence interval. The 95 % interval follows separately when the bootstrap gave one.
    std::string eer = Percent(r.eer) + " in [" + Percent(r.eerLow) + ", " + Percent(r.eerHigh) +
                      "] at threshold " + std::to_string(r.eerThreshold);
    // The method given here only has to differ from None, which would yield an empty text and make
    // substr(1) throw; it is not printed. substr(1) drops the leading space, as "95 % " already
    // ends in one.
    if (m.eerInterval.defined)
        eer += "; 95 % " +
               Interval95({Interval::Method::ClopperPearson, m.eerInterval.low, m.eerInterval.high})
                   .substr(1);
    rows.push_back({"EER" + suffix, eer});
    rows.push_back({"FMR100" + suffix, RateRow(m.fmr100)});
    rows.push_back({"FMR1000" + suffix, RateRow(m.fmr1000)});
    rows.push_back({"ZeroFMR" + suffix, RateRow(m.zeroFmr)});
    rows.push_back({"ZeroFNMR" + suffix, RateRow(m.zeroFnmr)});
}

} // namespace

const char *EndName(EvaluationResult::End end) {
    switch (end) {
    case EvaluationResult::End::Finished: return "finished";
    case EvaluationResult::End::Stopped: return "stopped";
    case EvaluationResult::End::Failed: return "failed";
    }
    return "failed";
}

// The Z in the format is a literal that marks UTC, so the time has to come from gmtime_r and not
// from local time. The text takes 20 characters with a four-digit year, well within the buffer.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Gives the wording used by both reports. An enrolled sample gives an empty string, which
// ReportHtml uses to skip it, so every other outcome must keep a text that is not empty.
std::string FailureReason(const Enrolment &e) {
    const std::string code = " (code " + std::to_string(e.code) + ")";
    switch (e.outcome) {
    case Enrolment::Outcome::Unreadable:
        // This code is the one case told apart by its value: the sample is not a regular file, and
        // the number would add nothing. Other codes are appended to the text.
        return e.code == PS_ERR_CREATE_FILE ? "not a regular file"
                                            : "not a readable 256 x 288 BMP" + code;
    case Enrolment::Outcome::NoImage: return "the module found no finger in the image" + code;
    case Enrolment::Outcome::Refused: return "the module refused the image" + code;
    case Enrolment::Outcome::Failed: return "the module's commands failed twice" + code;
    case Enrolment::Outcome::NotTried: return "not tried: the run ended before it";
    case Enrolment::Outcome::Enrolled: break;
    }
    return "";
}

// One line per comparison in the order of the result. Pairs without a template and pairs that
// failed are both marked 1 under rejected; that column tells their score of 0 from a real score of
// 0.
std::string ScoresCsv(const SampleFolder &folder, const EvaluationResult &result) {
    std::string csv = "kind,first,second,score,rejected\n";
    for (const Comparison &c : result.comparisons)
        csv += std::string(KindName(c.kind)) + "," + folder.samples[c.first].name + "," +
               folder.samples[c.second].name + "," + std::to_string(c.score) + "," +
               (c.outcome == Comparison::Outcome::Scored ? "0" : "1") + "\n";
    return csv;
}

// Writes the whole document through one writer, so the statements below fix the order of the keys.
// A helper that writes only a value, such as Fields, Names or IntervalJson, needs its Key call
// directly before it, while RateJson and MatchingJson write their own keys.
std::string SummaryJson(const SampleFolder &folder, const EvaluationResult &result,
                        const EvaluationFigures &figures, const ReportContext &context) {
    JsonWriter json;
    json.BeginObject();
    json.Key("folder").Text(folder.folder);
    json.Key("started").Text(context.started);
    json.Key("ended").Text(context.ended);
    json.Key("program_version").Text(context.programVersion);
    json.Key("library_version").Text(context.libraryVersion);
    json.Key("module");
    Fields(json, context.module);
    json.Key("options");
    Fields(json, context.options);
    json.Key("end").Text(EndName(result.end));
    // Both failure keys exist only for a run that ended as failed; a reader should look at "end"
    // first.
    if (result.end == EvaluationResult::End::Failed) {
        json.Key("failure").Text(result.failure);
        json.Key("failure_code").Integer(result.failureCode);
    }
    json.Key("fingers").Integer(folder.fingerCount());
    json.Key("samples_per_finger").Integer(folder.samplesPerFinger);
    json.Key("images").Integer(static_cast<long long>(folder.samples.size()));
    json.Key("missing");
    Names(json, folder.missing);
    json.Key("ignored");
    Names(json, folder.ignored);

    // The writer can only append, so the names are gathered during the loop and written as two
    // arrays once failed_samples is closed.
    std::vector<std::string> acquire, enrol;
    json.Key("failed_samples").BeginArray();
    // Entry i of the enrolments belongs to sample i; the double bound keeps the index valid in
    // both lists should their lengths differ.
    for (size_t i = 0; i < result.enrolments.size() && i < folder.samples.size(); ++i) {
        const Enrolment &e = result.enrolments[i];
        // Samples the run never reached are no failures and stay out of all three lists.
        if (e.outcome == Enrolment::Outcome::Enrolled || e.outcome == Enrolment::Outcome::NotTried)
            continue;
        // After the skip above four outcomes remain: Unreadable and NoImage count as failure to
        // acquire, Refused and Failed as failure to enrol. This is the same split as in
        // FailedToAcquire and FailedToEnrol, so the lists and the counts must change together.
        const bool acquisition =
            e.outcome == Enrolment::Outcome::Unreadable || e.outcome == Enrolment::Outcome::NoImage;
        (acquisition ? acquire : enrol).push_back(folder.samples[i].name);
        json.BeginObject()
            .Key("name")
            .Text(folder.samples[i].name)
            .Key("failure")
            .Text(acquisition ? "acquire" : "enrol")
            .Key("code")
            .Integer(e.code)
            .Key("reason")
            .Text(FailureReason(e))
            .EndObject();
    }
    json.EndArray();
    json.Key("failed_to_acquire");
    Names(json, acquire);
    json.Key("failed_to_enrol");
    Names(json, enrol);
    json.Key("samples_tried").Integer(figures.tried);
    RateJson(json, "failure_to_acquire_rate", figures.failureToAcquire);
    RateJson(json, "failure_to_enrol_rate", figures.failureToEnrol);
    json.Key("rej_enroll").Unsigned(figures.rejEnroll);
    json.Key("rej_ngra").Unsigned(figures.rejNgra);
    json.Key("rej_nira").Unsigned(figures.rejNira);
    // Holds only pairs the module could not score. Pairs dropped for want of a template are left
    // out here, as their cause lies with a sample and not with the comparison.
    json.Key("failed_comparisons").BeginArray();
    for (const Comparison &c : result.comparisons)
        if (c.outcome == Comparison::Outcome::Failed)
            json.BeginObject()
                .Key("first")
                .Text(folder.samples[c.first].name)
                .Key("second")
                .Text(folder.samples[c.second].name)
                .Key("code")
                .Integer(c.code)
                .EndObject();
    json.EndArray();
    // The size of the plan, not the number of comparisons recorded in the result.
    json.Key("planned_comparisons").Unsigned(result.plannedComparisons);
    json.Key("impostor_set")
        .Text(result.options.impostors == ImpostorSet::AllSamples ? "all-samples"
                                                                  : "first-samples");
    // The same keys are written twice in one object: plain for the scores with rejections fused as
    // 0, and with "star_" for scored comparisons only. Without the prefix the keys would collide.
    MatchingJson(json, "", figures.fused);
    MatchingJson(json, "star_", figures.star);
    json.Key("pass_threshold").Integer(kModulePassScore);
    // Worst first, to find the fingers whose samples are bad.
    json.Key("per_finger").BeginArray();
    for (const FingerFigure &f : figures.fingers)
        json.BeginObject()
            .Key("finger")
            .Text(FingerName(f.finger))
            .Key("genuine_comparisons")
            .Unsigned(f.genuine)
            .Key("rejected")
            .Unsigned(f.rejected)
            .Key("mean_genuine_score")
            .Number(f.meanScore, 3)
            .Key("lowest_genuine_score")
            .Integer(f.lowestScore)
            .Key("fnmr_at_pass_threshold")
            .Number(f.fnmrAtPass.rate)
            .EndObject();
    json.EndArray();
    json.Key("warnings");
    Names(json, figures.warnings);
    // A line speed of 0 means nothing was subtracted from the timed exchange; the text tells the
    // reader which kind of time the two means below are.
    json.Key("timing").Text(result.options.timing.lineBytesPerSecond > 0
                                ? "module time: the exchange's time less the line's transfer time"
                                : "module time: the command/answer pair alone");
    json.Key("mean_extraction_ms").Number(result.MeanExtractionMs(), 3);
    json.Key("mean_comparison_ms").Number(result.MeanComparisonMs(), 3);
    json.Key("image_phase_s").Number(result.imagePhaseSeconds, 3);
    json.Key("comparison_phase_s").Number(result.comparisonPhaseSeconds, 3);
    json.EndObject();
    return json.Finish();
}

// Collects the table as name and value pairs first and turns them into markup in one loop, so each
// cell goes through MarkupText in a single place. Text added to the page outside that loop has to
// be passed through it separately, as is done for captions, warnings, finger names and reasons.
std::string ReportHtml(const SampleFolder &folder, const EvaluationResult &result,
                       const EvaluationFigures &figures, const ReportContext &context,
                       const std::vector<PlotFile> &plots) {
    TextFields rows = {
        {"Folder", folder.folder},
        {"Started", context.started},
        {"Ended", context.ended},
        {"Run",
         EndName(result.end) + (result.failure.empty() ? std::string() : ": " + result.failure)},
    };
    for (const auto &[key, value] : context.module)
        rows.push_back({"Module " + key, value});
    rows.push_back({"Program", context.programVersion});
    rows.push_back({"Library", context.libraryVersion});
    for (const auto &[key, value] : context.options)
        rows.push_back({"Option " + key, value});
    rows.push_back({"Fingers x samples", std::to_string(folder.fingerCount()) + " x " +
                                             std::to_string(folder.samplesPerFinger)});
    rows.push_back({"Images", std::to_string(folder.samples.size()) + " (missing " +
                                  std::to_string(folder.missing.size()) + ")"});
    rows.push_back({"Failure to acquire (FTA)", RateRow(figures.failureToAcquire)});
    rows.push_back({"Failure to enrol (FTE)", RateRow(figures.failureToEnrol)});
    rows.push_back({"REJENROLL / REJNGRA / REJNIRA", std::to_string(figures.rejEnroll) + " / " +
                                                         std::to_string(figures.rejNgra) + " / " +
                                                         std::to_string(figures.rejNira)});
    // Both counts come from the fused set, which includes the rejected pairs; the EER* rows rest
    // on the scored ones alone.
    rows.push_back(
        {"Genuine / impostor comparisons", std::to_string(figures.fused.rates.genuine) + " / " +
                                               std::to_string(figures.fused.rates.impostor)});
    // Plain names are the fused figures and the star marks those without rejections, as the note
    // at the foot of the page explains.
    MatchingRows(rows, "", figures.fused);
    MatchingRows(rows, "*", figures.star);
    rows.push_back({"Module pass threshold", std::to_string(kModulePassScore)});
    rows.push_back({"Mean extraction time", FixedNumber(result.MeanExtractionMs(), 2) + " ms"});
    rows.push_back({"Mean comparison time", FixedNumber(result.MeanComparisonMs(), 2) + " ms"});
    rows.push_back({"Image phase", FixedNumber(result.imagePhaseSeconds, 1) + " s"});
    rows.push_back({"Comparison phase", FixedNumber(result.comparisonPhaseSeconds, 1) + " s"});

    // Style and markup are built in, but the images and the two data files are linked by bare
    // name, so they must lie in the same folder as the page.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                       "<title>Matching evaluation</title>\n<style>\n"
                       "body{font-family:sans-serif;margin:1.5em}"
                       "table{border-collapse:collapse;float:left;margin-right:2em}"
                       "td{border-bottom:1px solid #ccc;padding:2px 8px}"
                       "figure{display:inline-block;margin:0 1em 1em 0}"
                       "img{width:480px}\n</style></head><body>\n"
                       "<h1>Matching evaluation</h1>\n<table>\n";
    for (const auto &[name, value] : rows)
        html += "<tr><td>" + MarkupText(name) + "</td><td>" + MarkupText(value) + "</td></tr>\n";
    // The table floats to the left and the plots flow beside it; the block opened after them
    // clears the float so that the sections below start under both.
    html += "</table>\n<div>\n";
    for (const PlotFile &plot : plots)
        html += "<figure><img src=\"" + MarkupText(plot.fileName) + "\" alt=\"" +
                MarkupText(plot.caption) + "\"><figcaption>" + MarkupText(plot.caption) +
                "</figcaption></figure>\n";
    html += "</div>\n<div style=\"clear:both\">\n";
    if (!figures.warnings.empty()) {
        html += "<h2>Warnings</h2>\n<ul>\n";
        for (const std::string &w : figures.warnings)
            html += "<li>" + MarkupText(w) + "</li>\n";
        html += "</ul>\n";
    }
    if (!figures.fingers.empty()) {
        html += "<h2>Worst fingers</h2>\n<table>\n<tr><td>Finger</td><td>Genuine</td>"
                "<td>Mean score</td><td>Lowest</td><td>FNMR at the pass threshold</td></tr>\n";
        // The fingers are sorted worst first, so taking the first ten is enough; with fewer, all
        // are shown.
        for (size_t i = 0; i < figures.fingers.size() && i < kWorstFingersShown; ++i) {
            const FingerFigure &f = figures.fingers[i];
            html += "<tr><td>" + MarkupText(FingerName(f.finger)) + "</td><td>" +
                    std::to_string(f.genuine) + "</td><td>" + FixedNumber(f.meanScore, 1) +
                    "</td><td>" + std::to_string(f.lowestScore) + "</td><td>" +
                    RateRow(f.fnmrAtPass) + "</td></tr>\n";
        }
        // Tables float by the style above, so without this clearing block the next heading would
        // move up beside the table.
        html += "</table>\n<div style=\"clear:both\"></div>\n";
    }
    bool anyFailed = false;
    for (size_t i = 0; i < result.enrolments.size() && i < folder.samples.size(); ++i) {
        const std::string reason = FailureReason(result.enrolments[i]);
        // A sample not tried does have a reason text, so the empty check alone would list it here;
        // the second test keeps it out.
        if (reason.empty() || result.enrolments[i].outcome == Enrolment::Outcome::NotTried)
            continue;
        // The heading and the list are opened at the first failed sample, so a run without
        // failures shows no empty section; anyFailed then also decides whether the list is closed.
        if (!anyFailed)
            html += "<h2>Samples without a template</h2>\n<ul>\n";
        anyFailed = true;
        html += "<li>" + MarkupText(folder.samples[i].name + ": " + reason) + "</li>\n";
    }
    if (anyFailed)
        html += "</ul>\n";
    // Also closes the block opened after the plots. The file names in the links are fixed here, so
    // whoever saves the CSV and the JSON must use these names.
    html += "<p>EER fuses rejections (each rejected sample scores 0 against all others); EER* "
            "leaves them out. Intervals are 95 %: Clopper-Pearson, the rule of three where no "
            "error occurred, and a bootstrap over fingers for the EER.</p>\n"
            "<p>Scores of every comparison: <a href=\"scores.csv\">scores.csv</a>; figures: "
            "<a href=\"summary.json\">summary.json</a>.</p>\n</div>\n</body></html>\n";
    return html;
}

} // namespace benchcore::evaluation
