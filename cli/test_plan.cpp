#include "test_plan.h"

#include "report.h"
#include "standard_streams.h"
#include "texts/fixed_number.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

namespace cli {

namespace {

using Json = nlohmann::json;
constexpr double kGreyMax = 255;
constexpr long long kMaxTemplates = 65536;
constexpr size_t kMaxTextField = 64;

bool Fail(std::string &error, const std::string &text) {
    error = text;
    return false;
}

// Only the keys listed may appear in the object.
bool OnlyKeys(const Json &object, std::initializer_list<const char *> keys,
              const std::string &where, std::string &error) {
    for (const auto &item : object.items()) {
        bool known = false;
        for (const char *key : keys)
            known = known || item.key() == key;
        if (!known)
            return Fail(error, "unknown key \"" + item.key() + "\" in " + where);
    }
    return true;
}

bool Number(const Json &object, const char *key, double low, double high, double &value,
            std::string &error) {
    if (!object.contains(key))
        return true;
    const Json &v = object.at(key);
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < low ||
        v.get<double>() > high)
        return Fail(error, std::string(key) + " needs a number from " +
                               benchcore::ShortestNumber(low) + " to " +
                               benchcore::ShortestNumber(high));
    value = v.get<double>();
    return true;
}

bool Whole(const Json &object, const char *key, long long high, long long &value,
           std::string &error) {
    if (!object.contains(key))
        return true;
    const Json &v = object.at(key);
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > high)
        return Fail(error,
                    std::string(key) + " needs a whole number from 0 to " + std::to_string(high));
    value = v.get<long long>();
    return true;
}

bool Text(const Json &object, const char *key, std::string &value, std::string &error) {
    if (!object.contains(key))
        return true;
    const Json &v = object.at(key);
    if (!v.is_string() || v.get<std::string>().empty() ||
        v.get<std::string>().size() > kMaxTextField)
        return Fail(error, std::string(key) + " needs a text of 1 to " +
                               std::to_string(kMaxTextField) + " bytes");
    value = v.get<std::string>();
    return true;
}

bool Section(const Json &root, const char *key, const Json *&section, std::string &error) {
    section = nullptr;
    if (!root.contains(key))
        return true;
    if (!root.at(key).is_object())
        return Fail(error, std::string(key) + " needs an object");
    section = &root.at(key);
    return true;
}

} // namespace

bool ParseTestPlan(std::string_view text, TestPlan &plan, std::string &error) {
    if (text.size() > kMaxPlanBytes)
        return Fail(error, "larger than " + std::to_string(kMaxPlanBytes) + " bytes");
    // No exceptions: a malformed text gives a discarded value.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded())
        return Fail(error, "not a JSON object");
    if (!root.is_object())
        return Fail(error, "not a JSON object");
    TestPlan p;
    const Json *quality = nullptr, *count = nullptr;
    if (!OnlyKeys(root, {"product", "image_quality", "firmware_version", "template_count"},
                  "the plan", error) ||
        !Text(root, "product", p.product, error) ||
        !Text(root, "firmware_version", p.firmwareVersion, error) ||
        !Section(root, "image_quality", quality, error) ||
        !Section(root, "template_count", count, error))
        return false;
    if (quality != nullptr &&
        (!OnlyKeys(*quality, {"min_mean", "max_mean", "min_spread", "max_blank_row_share"},
                   "image_quality", error) ||
         !Number(*quality, "min_mean", 0, kGreyMax, p.minMean, error) ||
         !Number(*quality, "max_mean", 0, kGreyMax, p.maxMean, error) ||
         !Number(*quality, "min_spread", 0, kGreyMax, p.minSpread, error) ||
         !Number(*quality, "max_blank_row_share", 0, 1, p.maxBlankRowShare, error)))
        return false;
    if (p.minMean > p.maxMean)
        return Fail(error, "image_quality: min_mean is above max_mean");
    if (count != nullptr && (!OnlyKeys(*count, {"min", "max"}, "template_count", error) ||
                             !Whole(*count, "min", kMaxTemplates, p.minTemplates, error) ||
                             !Whole(*count, "max", kMaxTemplates, p.maxTemplates, error)))
        return false;
    if (p.maxTemplates >= 0 && p.minTemplates > p.maxTemplates)
        return Fail(error, "template_count: min is above max");
    p.source = plan.source;
    plan = p;
    return true;
}

bool LoadTestPlan(const std::string &path, TestPlan &plan, std::string &error) {
    std::vector<uint8_t> bytes;
    if (!ReadInput(path, kMaxPlanBytes, bytes, error))
        return false;
    plan.source = path;
    std::string why;
    if (!ParseTestPlan(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
                       plan, why))
        return Fail(error, "test plan '" + path + "': " + why);
    return true;
}

std::string TestPlan::Json() const {
    std::string out = "{\"product\":" + JsonString(product) + ",\"source\":" + JsonString(source);
    out += ",\"image_quality\":{\"min_mean\":" + benchcore::ShortestNumber(minMean) +
           ",\"max_mean\":" + benchcore::ShortestNumber(maxMean) +
           ",\"min_spread\":" + benchcore::ShortestNumber(minSpread) +
           ",\"max_blank_row_share\":" + benchcore::ShortestNumber(maxBlankRowShare) + "}";
    if (!firmwareVersion.empty())
        out += ",\"firmware_version\":" + JsonString(firmwareVersion);
    out += ",\"template_count\":{\"min\":" + std::to_string(minTemplates);
    if (maxTemplates >= 0)
        out += ",\"max\":" + std::to_string(maxTemplates);
    return out + "}}";
}

std::string TestPlan::QualityText() const {
    return "mean " + benchcore::ShortestNumber(minMean) + " to " +
           benchcore::ShortestNumber(maxMean) + ", spread at least " +
           benchcore::ShortestNumber(minSpread) + ", blank rows at most " +
           benchcore::ShortestNumber(100 * maxBlankRowShare) + "%";
}

} // namespace cli
