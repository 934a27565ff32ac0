/*
 * Builds the report's CSV, JSON and HTML texts in memory and provides the functions that make the
 * folder and put a text on disk. The text builders only read their arguments, and they take the
 * figures from the result's own methods, so the JSON and the page agree. The folder passed in must
 * be the one the result was produced from, because samples are looked up by index.
 * MakeReportFolder has to succeed before WriteWholeFile can create its temporary file there.
 */
#include "evaluation/report_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace benchcore::evaluation {

namespace {

const char *KindName(PairKind kind) {
    return kind == PairKind::Genuine ? "genuine" : "impostor";
}

const char *EndName(EvaluationResult::End end) {
    switch (end) {
    case EvaluationResult::End::Finished: return "finished";
    case EvaluationResult::End::Stopped: return "stopped";
    case EvaluationResult::End::Failed: return "failed";
    }
    // Reached only by a value outside the enum; the switch covers the named ones.
    return "failed";
}

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf.
std::string Number(double value, const char *format = "%.6f") {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string JsonText(const std::string &text) {
    std::string out = "\"";
    // Read as unsigned char so that UTF-8 bytes from 0x80 up are copied unchanged. As negative
    // chars they would pass the c < 0x20 test and be escaped as control characters.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Each input character is handled once, so the & of an inserted entity is not escaped again. The
// double quote is covered because the results also go into quoted attributes.
std::string HtmlText(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Two names give ["000010", "000011"], and an empty list gives [].
std::string NameList(const std::vector<std::string> &names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i)
        out += (i ? ", " : "") + JsonText(names[i]);
    return out + "]";
}

// Enrolments and samples run in parallel, so position i names the sample. The loop ends at the
// shorter of the two lists.
std::vector<std::string> FailedNames(const SampleFolder &folder, const EvaluationResult &result) {
    std::vector<std::string> names;
    for (size_t i = 0; i < result.enrolments.size() && i < folder.samples.size(); ++i) {
        auto outcome = result.enrolments[i].outcome;
        if (outcome == Enrolment::Outcome::Unreadable || outcome == Enrolment::Outcome::Refused)
            names.push_back(folder.samples[i].name);
    }
    return names;
}

// Turns 0.0125 into "1.250 %"; the doubled percent sign in the format prints a single one.
std::string Percent(double fraction) {
    return Number(100.0 * fraction, "%.3f %%");
}

} // namespace

std::string ScoresCsv(const SampleFolder &folder, const EvaluationResult &result) {
    std::string csv = "kind,first,second,score\n";
    // Names are written without quotes, which works because ScanSampleFolder accepts only names
    // made of digits, so no comma can split a column.
    for (const Comparison &c : result.comparisons)
        csv += std::string(KindName(c.kind)) + "," + folder.samples[c.first].name + "," +
               folder.samples[c.second].name + "," + std::to_string(c.score) + "\n";
    return csv;
}

std::string SummaryJson(const SampleFolder &folder, const EvaluationResult &result) {
    const ErrorRates rates = result.Rates();
    // Undefined rates become null, since the zeros held in an empty ErrorRates would read as a
    // perfect matcher.
    auto rate = [&](double value) { return rates.defined ? Number(value) : std::string("null"); };
    const std::vector<std::string> failed = FailedNames(folder, result);
    std::string json = "{\n";
    // Appends one member and its comma. The value must already be valid JSON, so strings go
    // through JsonText first. Only the final call passes last = true; a field added after it would
    // break the object.
    auto field = [&](const char *key, const std::string &value, bool last = false) {
        json += std::string("  \"") + key + "\": " + value + (last ? "\n" : ",\n");
    };
    field("folder", JsonText(folder.folder));
    field("end", JsonText(EndName(result.end)));
    if (result.end == EvaluationResult::End::Failed) {
        field("failure", JsonText(result.failure));
        field("failure_code", std::to_string(result.failureCode));
    }
    field("fingers", std::to_string(folder.fingerCount()));
    field("samples_per_finger", std::to_string(folder.samplesPerFinger));
    field("images", std::to_string(folder.samples.size()));
    field("missing", NameList(folder.missing));
    field("ignored", NameList(folder.ignored));
    field("failed_to_enrol", NameList(failed));
    field("failure_to_enrol_rate", Number(result.FailureToEnrolRate()));
    // Counts the comparisons actually scored, which fall short of planned_comparisons when a run
    // was stopped or failed.
    field("genuine_comparisons", std::to_string(result.Scores(PairKind::Genuine).size()));
    field("impostor_comparisons", std::to_string(result.Scores(PairKind::Impostor).size()));
    field("planned_comparisons", std::to_string(result.plannedComparisons));
    field("eer", rate(rates.eer));
    field("eer_low", rate(rates.eerLow));
    field("eer_high", rate(rates.eerHigh));
    field("eer_threshold", rates.defined ? std::to_string(rates.eerThreshold) : "null");
    field("fmr100", rate(rates.fmr100));
    field("fmr1000", rate(rates.fmr1000));
    field("zero_fmr", rate(rates.zeroFmr));
    field("pass_threshold", std::to_string(kModulePassScore));
    field("mean_extraction_ms", Number(result.MeanExtractionMs(), "%.3f"));
    field("mean_comparison_ms", Number(result.MeanComparisonMs(), "%.3f"));
    field("image_phase_s", Number(result.imagePhaseSeconds, "%.3f"));
    field("comparison_phase_s", Number(result.comparisonPhaseSeconds, "%.3f"), true);
    return json + "}\n";
}

std::string ReportHtml(const SampleFolder &folder, const EvaluationResult &result,
                       const std::vector<PlotFile> &plots) {
    const ErrorRates rates = result.Rates();
    auto rate = [&](double value) { return rates.defined ? Percent(value) : std::string("-"); };
    // Cells hold plain text here. Escaping happens once, when the rows are written out below, so a
    // value escaped here would show its entities on the page.
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Folder", folder.folder},
        {"Run",
         EndName(result.end) + (result.failure.empty() ? std::string() : ": " + result.failure)},
        {"Fingers x samples",
         std::to_string(folder.fingerCount()) + " x " + std::to_string(folder.samplesPerFinger)},
        {"Images", std::to_string(folder.samples.size()) + " (missing " +
                       std::to_string(folder.missing.size()) + ")"},
        {"Failure to enrol", std::to_string(result.FailedToEnrol()) + " (" +
                                 Percent(result.FailureToEnrolRate()) + ")"},
        {"Genuine comparisons", std::to_string(result.Scores(PairKind::Genuine).size())},
        {"Impostor comparisons", std::to_string(result.Scores(PairKind::Impostor).size())},
        {"EER",
         rate(rates.eer) + (rates.defined ? " at threshold " + std::to_string(rates.eerThreshold)
                                          : std::string())},
        {"FMR100", rate(rates.fmr100)},
        {"FMR1000", rate(rates.fmr1000)},
        {"ZeroFMR", rate(rates.zeroFmr)},
        {"Module pass threshold", std::to_string(kModulePassScore)},
        {"Mean extraction time", Number(result.MeanExtractionMs(), "%.2f ms")},
        {"Mean comparison time", Number(result.MeanComparisonMs(), "%.2f ms")},
        {"Image phase", Number(result.imagePhaseSeconds, "%.1f s")},
        {"Comparison phase", Number(result.comparisonPhaseSeconds, "%.1f s")},
    };
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                       "<title>Matching evaluation</title>\n<style>\n"
                       "body{font-family:sans-serif;margin:1.5em}"
                       "table{border-collapse:collapse;float:left;margin-right:2em}"
                       "td{border-bottom:1px solid #ccc;padding:2px 8px}"
                       "figure{display:inline-block;margin:0 1em 1em 0}"
                       "img{width:480px}\n</style></head><body>\n"
                       "<h1>Matching evaluation</h1>\n<table>\n";
    for (const auto &[name, value] : rows)
        html += "<tr><td>" + HtmlText(name) + "</td><td>" + HtmlText(value) + "</td></tr>\n";
    html += "</table>\n<div>\n";
    // The page only refers to the plots by name; the image files have to be placed in the report
    // folder separately.
    for (const PlotFile &plot : plots)
        html += "<figure><img src=\"" + HtmlText(plot.fileName) + "\" alt=\"" +
                HtmlText(plot.caption) + "\"><figcaption>" + HtmlText(plot.caption) +
                "</figcaption></figure>\n";
    // The two links use fixed relative names, so the CSV and the JSON must be saved under these
    // names beside the page. clear:both moves the paragraph below the floating table.
    html += "</div>\n<p style=\"clear:both\">Scores of every comparison: "
            "<a href=\"scores.csv\">scores.csv</a>; figures: "
            "<a href=\"summary.json\">summary.json</a>.</p>\n</body></html>\n";
    return html;
}

// Only the final rename touches path, so after a failure an existing file there keeps its old
// contents.
bool WriteWholeFile(const std::string &path, const std::string &text, std::string &error) {
    // The temporary name extends path itself, which keeps both in one folder: rename() cannot move
    // a file across file systems. mkstemp replaces the six X in place, so the string then holds
    // the real name.
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    // write() may accept only part of the data, so the loop continues from the count reached. A
    // call interrupted by a signal is repeated; other failures leave written short, and the next
    // check notices.
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The data is flushed to disk before the rename, so that a crash should not leave the final
    // name on a file whose contents never arrived.
    bool ok = written == text.size() && ::fsync(fd) == 0;
    int saved = errno;
    // close() stands first so that it runs even when ok is already false; the other order would
    // leak the descriptor.
    ok = ::close(fd) == 0 && ok;
    // mkstemp creates the file readable by its owner only; 0644 lets other users open the report.
    if (ok && ::chmod(temporary.c_str(), 0644) == 0 &&
        ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    saved = errno ? errno : saved;
    ::unlink(temporary.c_str());
    error = "cannot write '" + path + "': " + std::strerror(saved);
    return false;
}

bool MakeReportFolder(const std::string &path, std::string &error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The outcome is judged by whether a folder is there afterwards, not by the creation's error
    // code, so an existing folder counts as success.
    if (!std::filesystem::is_directory(path, ec)) {
        error = "cannot make the report folder '" + path + "'";
        return false;
    }
    return true;
}

} // namespace benchcore::evaluation
