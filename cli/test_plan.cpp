#include "test_plan.h"

#include "firmware_image.h"
#include "language.h"
#include "report.h"
#include "sha256.h"
#include "standard_streams.h"
#include "texts/fixed_number.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

namespace cli {

namespace {

using Json = nlohmann::json;
constexpr double kGreyMax = 255;
constexpr long long kMaxTemplates = 65536;
constexpr size_t kMaxTextField = 64;
constexpr size_t kMaxPathField = 4096;
constexpr long long kMaxScore = 65535, kMaxPage = 65535, kMaxBurnMode = 255;
constexpr size_t kSha256Digits = 64;
constexpr size_t kShortTemplate = 512, kLongTemplate = 1024;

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

bool Text(const Json &object, const char *key, std::string &value, std::string &error,
          size_t maxBytes = kMaxTextField) {
    if (!object.contains(key))
        return true;
    const Json &v = object.at(key);
    if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > maxBytes ||
        v.get<std::string>().find('\0') != std::string::npos)
        return Fail(error, std::string(key) + " needs a text of 1 to " + std::to_string(maxBytes) +
                               " bytes");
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

bool ParseReferenceMatch(const Json &section, TestPlan::ReferenceMatch &match, std::string &error) {
    match.asked = true;
    if (!OnlyKeys(section, {"page", "template_file", "min_score"}, "reference_match", error) ||
        !Whole(section, "page", kMaxPage, match.page, error) ||
        !Text(section, "template_file", match.templateFile, error, kMaxPathField) ||
        !Whole(section, "min_score", kMaxScore, match.minScore, error))
        return false;
    if ((match.page >= 0) == !match.templateFile.empty())
        return Fail(error, "reference_match needs either page or template_file");
    return true;
}

bool ParseBurn(const Json &section, TestPlan::Burn &burn, std::string &error) {
    burn.asked = true;
    if (!OnlyKeys(section, {"file", "sha256", "mode"}, "burn", error) ||
        !Text(section, "file", burn.file, error, kMaxPathField) ||
        !Text(section, "sha256", burn.sha256, error, kSha256Digits) ||
        !Whole(section, "mode", kMaxBurnMode, burn.mode, error))
        return false;
    if (burn.file.empty())
        return Fail(error, "burn needs file");
    bool hex = burn.sha256.size() == kSha256Digits;
    for (char &c : burn.sha256) {
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!hex)
        return Fail(error, "burn needs sha256: the image's SHA-256 as 64 hexadecimal digits");
    return true;
}

// A file the plan names, relative to the plan's own folder (the working folder for a plan
// read from standard input).
std::string Beside(const std::string &planPath, const std::string &file) {
    const std::filesystem::path path(file);
    if (path.is_absolute() || planPath == "-")
        return file;
    return (std::filesystem::path(planPath).parent_path() / path).string();
}

bool ReadNamedFiles(const std::string &planPath, TestPlan &plan, std::string &error) {
    if (!plan.referenceMatch.templateFile.empty()) {
        const std::string path = Beside(planPath, plan.referenceMatch.templateFile);
        std::vector<uint8_t> bytes;
        if (!ReadInput(path, kLongTemplate, bytes, error))
            return false;
        if (bytes.size() != kShortTemplate && bytes.size() != kLongTemplate)
            return Fail(error, "reference template '" + path + "' holds " +
                                   std::to_string(bytes.size()) +
                                   " bytes, not one template of 512 or 1024 bytes");
        plan.referenceMatch.templateBytes = std::move(bytes);
    }
    if (plan.burn.asked) {
        const std::string path = Beside(planPath, plan.burn.file);
        std::vector<uint8_t> image;
        if (!ReadInput(path, kMaxFirmwareBytes, image, error))
            return false;
        if (image.empty())
            return Fail(error, "firmware image '" + path + "' is empty");
        const std::string digest = Sha256Hex(image);
        if (digest != plan.burn.sha256)
            return Fail(error, "firmware image '" + path + "' has the SHA-256 " + digest +
                                   ", the plan wants " + plan.burn.sha256 + "; nothing was burned");
        plan.burn.image = std::move(image);
    }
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
    const Json *quality = nullptr, *count = nullptr, *match = nullptr, *burn = nullptr;
    if (!OnlyKeys(root,
                  {"product", "image_quality", "firmware_version", "template_count",
                   "reference_match", "burn"},
                  "the plan", error) ||
        !Text(root, "product", p.product, error) ||
        !Text(root, "firmware_version", p.firmwareVersion, error) ||
        !Section(root, "image_quality", quality, error) ||
        !Section(root, "template_count", count, error) ||
        !Section(root, "reference_match", match, error) || !Section(root, "burn", burn, error))
        return false;
    if ((match != nullptr && !ParseReferenceMatch(*match, p.referenceMatch, error)) ||
        (burn != nullptr && !ParseBurn(*burn, p.burn, error)))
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
                       plan, why) ||
        !ReadNamedFiles(path, plan, why))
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
    out += "}";
    if (referenceMatch.asked) {
        out += ",\"reference_match\":{";
        out += referenceMatch.page >= 0
                   ? "\"page\":" + std::to_string(referenceMatch.page)
                   : "\"template_file\":" + JsonString(referenceMatch.templateFile);
        out += ",\"min_score\":" + std::to_string(referenceMatch.minScore) + "}";
    }
    if (burn.asked)
        out += ",\"burn\":{\"file\":" + JsonString(burn.file) +
               ",\"sha256\":" + JsonString(burn.sha256) + ",\"mode\":" + std::to_string(burn.mode) +
               "}";
    return out + "}";
}

std::string TestPlan::QualityText() const {
    return Pick("均值 ", "mean ") + benchcore::ShortestNumber(minMean) + Pick(" 到 ", " to ") +
           benchcore::ShortestNumber(maxMean) + Pick("，离散度至少 ", ", spread at least ") +
           benchcore::ShortestNumber(minSpread) + Pick("，空白行至多 ", ", blank rows at most ") +
           benchcore::ShortestNumber(100 * maxBlankRowShare) + "%";
}

} // namespace cli
