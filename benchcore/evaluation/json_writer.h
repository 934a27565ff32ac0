// A small writer of indented JSON for the report files: objects, arrays, strings, integers and
// numbers with a fixed count of decimals (locale-free), null.
#pragma once

#include <cstdint>
#include <string>

namespace benchcore::evaluation {

class JsonWriter {
  public:
    JsonWriter &Key(const std::string &key);
    JsonWriter &BeginObject();
    JsonWriter &EndObject();
    JsonWriter &BeginArray();
    JsonWriter &EndArray();
    JsonWriter &Text(const std::string &value);
    JsonWriter &Integer(long long value);
    JsonWriter &Unsigned(uint64_t value);
    JsonWriter &Number(double value, int decimals = 6);
    JsonWriter &Bool(bool value);
    JsonWriter &Null();

    // The document, ending in a newline.
    std::string Finish() const { return out_ + "\n"; }

  private:
    void BeforeValue();
    void NewLine();
    std::string out_;
    int depth_ = 0;
    bool first_ = true;     // no element yet in the open object or array
    bool afterKey_ = false; // a key was written; its value follows
};

// value with a fixed count of decimals and a point, whatever the locale.
std::string FixedNumber(double value, int decimals);

// text as a JSON string literal, quotes included.
std::string JsonString(const std::string &text);

} // namespace benchcore::evaluation
