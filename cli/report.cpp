#include "report.h"

#include "exit_codes.h"
#include "language.h"
#include "texts/fixed_number.h"

#include <VantorAPIEx.h>

#include <cmath>

#include <cstdio>

namespace cli {

// A key given again replaces its value in the old place, so the fields never repeat a key and keep
// the order in which they were first added.
void Report::Field(std::string key, Value value) {
    for (auto &field : fields_) {
        if (field.first == key) {
            field.second = std::move(value);
            return;
        }
    }
    fields_.emplace_back(std::move(key), std::move(value));
}

void Report::Line(std::string text) {
    lines_.push_back(std::move(text));
}

void Report::Fail(int exitStatus, std::string message) {
    // failed() tests for a status other than 0, so a failure passed with 0 must get another one. A
    // later call replaces both the status and the message.
    exit_ = exitStatus == 0 ? kExitRefused : exitStatus;
    error_ = std::move(message);
}

namespace {

// Library results after which the host cannot tell whether the module got and carried out
// the command: nothing could be sent in whole, no answer came, or the answer was damaged.
constexpr int kSendFailed = PS_ERR_SEND, kNoAnswer = PS_ERR_RECEIVE, kBadAnswer = PS_ERR_PACKET;

bool OutcomeUnknown(int code) {
    return code == kSendFailed || code == kNoAnswer || code == kBadAnswer;
}

} // namespace

void Report::FailWithCode(int code, std::string message, int exitStatus) {
    hasCode_ = true;
    code_ = code;
    if (changing_ && OutcomeUnknown(code)) {
        message += Pick("；模块可能已执行该命令", "; the module may have carried it out");
        Field("module_state", std::string("unknown"));
    }
    Fail(exitStatus != 0 ? exitStatus : ExitForResult(code), std::move(message));
}

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8Length(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    size_t length;
    unsigned minimum;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms of ASCII, and leads above F4 would pass U+10FFFF,
    // so neither is accepted.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, minimum = 0x10000;
    else
        return 0;
    if (i + length > text.size())
        return 0;
    // The mask keeps the lead's payload: 5 bits for length 2, 4 for 3 and 3 for 4. With E2 82 AC
    // the lead gives 2, the next byte makes it 0x82 and the last 0x20AC.
    unsigned code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the minimum of
    // 0x800, and ED A0 80 to the surrogate D800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendValue(std::string &out, const Report::Value &value) {
    if (const auto *number = std::get_if<long long>(&value)) {
        out += std::to_string(*number);
    } else if (const auto *flag = std::get_if<bool>(&value)) {
        out += *flag ? "true" : "false";
    } else if (const auto *text = std::get_if<std::string>(&value)) {
        out += JsonString(*text);
    } else if (const auto *numbers = std::get_if<std::vector<long long>>(&value)) {
        out += '[';
        for (size_t i = 0; i < numbers->size(); ++i) {
            if (i)
                out += ',';
            out += std::to_string((*numbers)[i]);
        }
        out += ']';
    } else if (const auto *real = std::get_if<double>(&value)) {
        out += std::isfinite(*real) ? benchcore::FixedNumber(*real, 2) : "null";
    } else if (const auto *objects = std::get_if<Report::TextObjects>(&value)) {
        out += '[';
        for (size_t i = 0; i < objects->size(); ++i) {
            out += i ? ",{" : "{";
            const auto &fields = (*objects)[i];
            for (size_t k = 0; k < fields.size(); ++k)
                out += (k ? "," : "") + JsonString(fields[k].first) + ':' +
                       JsonString(fields[k].second);
            out += '}';
        }
        out += ']';
    } else {
        const auto &texts = std::get<std::vector<std::string>>(value);
        out += '[';
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i)
                out += ',';
            out += JsonString(texts[i]);
        }
        out += ']';
    }
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = Utf8Length(text, i);
        // Only one byte is skipped, so that reading resumes at the next possible lead. A text
        // ending in the cut sequence E2 82 therefore gives two replacement characters.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(i, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        i += length;
    }
    out += '"';
    return out;
}

// The fixed members come first, with code and error only when they apply, then the fields. Line
// breaks inside texts are escaped, so the object takes exactly one line.
std::string Report::Json() const {
    std::string out = "{\"command\":" + JsonString(command_);
    out += ",\"ok\":";
    out += failed() ? "false" : "true";
    out += ",\"exit\":" + std::to_string(exit_);
    if (hasCode_)
        out += ",\"code\":" + std::to_string(code_);
    if (failed())
        out += ",\"error\":" + JsonString(error_);
    for (const auto &[key, value] : fields_) {
        out += ',' + JsonString(key) + ':';
        AppendValue(out, value);
    }
    out += "}\n";
    return out;
}

std::string Report::Text() const {
    std::string out;
    for (const std::string &line : lines_)
        out += line + '\n';
    return out;
}

std::string Report::ErrorText() const {
    if (!failed())
        return "";
    return "printbench-cli " + command_ + ": " + error_ + '\n';
}

void Notice(const std::string &text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void Warn(const std::string &text) {
    Notice("printbench-cli: warning: " + text);
}

} // namespace cli
