/*
 * Builds JSON text by appending to one string, so output order is call order. Keys, values and
 * opening brackets pass through BeforeValue, which decides on the comma and line break from first_
 * and afterKey_. The calls must pair up: one value after each Key, one End for each Begin, as
 * nothing here checks it.
 */
#include "evaluation/json_writer.h"

#include "texts/fixed_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace benchcore::evaluation {

std::string FixedNumber(double value, int decimals) {
    return benchcore::FixedNumber(value, decimals);
}

std::string JsonString(const std::string &text) {
    std::string out = "\"";
    // The unsigned type matters: as signed chars, UTF-8 bytes above 0x7f would be negative and
    // land in the control character branch.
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

void JsonWriter::NewLine() {
    out_ += "\n" + std::string(static_cast<size_t>(2 * depth_), ' ');
}

void JsonWriter::BeforeValue() {
    // A value after its key stays on the key's line; Key has already written the comma and
    // indentation for the pair.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ > 0) {
        if (!first_)
            out_ += ",";
        NewLine();
    }
    first_ = false;
}

JsonWriter &JsonWriter::Key(const std::string &key) {
    BeforeValue();
    out_ += JsonString(key) + ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter &JsonWriter::BeginObject() {
    BeforeValue();
    out_ += "{";
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter &JsonWriter::EndObject() {
    --depth_;
    if (!first_)
        NewLine();
    out_ += "}";
    // One flag serves all levels: the closed object is itself an element of its parent, so the
    // next sibling needs a comma.
    first_ = false;
    return *this;
}

JsonWriter &JsonWriter::BeginArray() {
    BeforeValue();
    out_ += "[";
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter &JsonWriter::EndArray() {
    --depth_;
    if (!first_)
        NewLine();
    out_ += "]";
    first_ = false;
    return *this;
}

JsonWriter &JsonWriter::Text(const std::string &value) {
    BeforeValue();
    out_ += JsonString(value);
    return *this;
}

JsonWriter &JsonWriter::Integer(long long value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter &JsonWriter::Unsigned(uint64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter &JsonWriter::Number(double value, int decimals) {
    // JSON has no NaN or infinity. Tested before BeforeValue, so that Null alone writes the
    // separator.
    if (!std::isfinite(value))
        return Null();
    BeforeValue();
    out_ += FixedNumber(value, decimals);
    return *this;
}

JsonWriter &JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter &JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

} // namespace benchcore::evaluation
