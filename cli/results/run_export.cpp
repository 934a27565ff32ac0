/*
 * Turns run records already in memory into one text: CSV, JSON or a plain listing. RunsCsv,
 * RunsJson and RunsText each walk the vector in the order given, append to a single string and
 * return it, so the caller's order is the order of the output. The small helpers above them quote,
 * join and pad single fields. Nothing is kept between calls, and no input is reported as an error.
 */
#include "run_export.h"

#include "number_text.h"
#include "report.h"

#include <algorithm>

namespace results {

namespace {

// 21 columns: 16 for the run, then 5 for the step. RunsCsv writes its fields in this order without
// naming them, so a column added here needs its field at the same place there.
constexpr const char *kCsvHeader =
    "run_id,command,module_id,station,operator,started_at,ended_at,verdict,exit_status,message,"
    "cli_version,library_version,firmware_version,product,plan_name,plan_hash,step,step_state,"
    "step_duration_ms,step_detail,step_figures\r\n";

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes doubled.
std::string Csv(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    // A field a"b comes out as "a""b".
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Joins a step's figures as name=value pairs with semicolons, so that any number of them fits one
// CSV column; a step without figures gives an empty text.
std::string FiguresText(const StepRecord &step) {
    std::string out;
    for (const Figure &figure : step.figures)
        out += (out.empty() ? "" : ";") + figure.name + "=" + ExactNumber(figure.value);
    return out;
}

// Fills with spaces up to width but adds at least one, so a text too long for its column still
// stands apart from the next: 12 characters in a column of 12 become 13.
std::string Pad(std::string text, size_t width) {
    text.resize(std::max(text.size() + 1, width), ' ');
    return text;
}

} // namespace

std::string RunsCsv(const std::vector<RunRecord> &runs) {
    std::string out = kCsvHeader;
    for (const RunRecord &run : runs) {
        // The run's 16 fields are built once and put before each of its step rows; every field
        // ends in a comma, ready for the step's columns.
        std::string head;
        for (const std::string *field :
             {&run.runId, &run.command, &run.moduleId, &run.station, &run.operatorName,
              &run.startedAt, &run.endedAt, &run.verdict})
            head += Csv(*field) + ",";
        head += std::to_string(run.exitStatus) + ",";
        for (const std::string *field :
             {&run.message, &run.cliVersion, &run.libraryVersion, &run.firmwareVersion,
              &run.product, &run.planName, &run.planHash})
            head += Csv(*field) + ",";
        // A run without steps still gets a row: head ends in a comma, so four more make the five
        // step columns empty.
        if (run.steps.empty())
            out += head + ",,,,\r\n";
        for (const StepRecord &step : run.steps)
            out += head + Csv(step.name) + "," + Csv(step.state) + "," +
                   ExactNumber(step.durationMs) + "," + Csv(step.detail) + "," +
                   Csv(FiguresText(step)) + "\r\n";
    }
    return out;
}

std::string RunsJson(const std::vector<RunRecord> &runs) {
    using cli::JsonString;
    std::string out = "[";
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunRecord &run = runs[i];
        // The separator goes before each run but the first, which leaves no trailing comma.
        out += std::string(i ? ",\n" : "\n") + "{\"run_id\":" + JsonString(run.runId) +
               ",\"command\":" + JsonString(run.command) +
               ",\"module_id\":" + JsonString(run.moduleId) +
               ",\"station\":" + JsonString(run.station) +
               ",\"operator\":" + JsonString(run.operatorName) +
               ",\"started_at\":" + JsonString(run.startedAt) +
               ",\"ended_at\":" + JsonString(run.endedAt) +
               ",\"verdict\":" + JsonString(run.verdict) +
               ",\"exit_status\":" + std::to_string(run.exitStatus) +
               ",\"message\":" + JsonString(run.message) +
               ",\"versions\":{\"cli\":" + JsonString(run.cliVersion) +
               ",\"library\":" + JsonString(run.libraryVersion) +
               ",\"firmware\":" + JsonString(run.firmwareVersion) +
               "},\"product\":" + JsonString(run.product) +
               ",\"plan\":{\"name\":" + JsonString(run.planName) +
               ",\"hash\":" + JsonString(run.planHash) + ",\"text\":" + JsonString(run.planText) +
               "},\"steps\":[";
        for (size_t s = 0; s < run.steps.size(); ++s) {
            const StepRecord &step = run.steps[s];
            out += std::string(s ? "," : "") + "{\"name\":" + JsonString(step.name) +
                   ",\"state\":" + JsonString(step.state) +
                   ",\"duration_ms\":" + ExactNumber(step.durationMs) +
                   ",\"detail\":" + JsonString(step.detail) + ",\"figures\":{";
            for (size_t f = 0; f < step.figures.size(); ++f)
                out += std::string(f ? "," : "") + JsonString(step.figures[f].name) + ":" +
                       ExactNumber(step.figures[f].value);
            out += "}}";
        }
        out += "]}";
    }
    // No runs give "[]" on one line; otherwise the bracket closes on its own line.
    return out + (runs.empty() ? "]\n" : "\n]\n");
}

std::string RunsText(const std::vector<RunRecord> &runs) {
    std::string out;
    for (const RunRecord &run : runs) {
        std::string failed;
        for (const StepRecord &step : run.steps)
            if (step.state == kVerdictFail)
                failed += (failed.empty() ? "" : ", ") + step.name;
        // A start time in the stored form has 24 characters, so the width of 25 leaves one space
        // after it.
        out += Pad(run.startedAt, 25) + Pad(run.station, 12) +
               Pad(run.moduleId.empty() ? "-" : run.moduleId, 14) + Pad(run.command, 9) +
               Pad(run.verdict, 8) + failed;
        // Without failed steps the line would end in padding; the newline of the line before stops
        // this loop.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += "\n";
    }
    return out;
}

} // namespace results
