// Arbitrary text as a station test plan. A plan that is accepted keeps its limits in range and
// in order, its optional steps well formed (a reference is a page or a file, never both; a burn
// names a file and a SHA-256 of 64 lower-case hexadecimal digits), and its record
// (TestPlan::Json) is JSON that parses back to the same plan. Parsing reads no file.
#include "test_plan.h"

#include <cctype>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    cli::TestPlan plan;
    std::string error;
    if (!cli::ParseTestPlan(text, plan, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (plan.minMean < 0 || plan.maxMean > 255 || plan.minMean > plan.maxMean ||
        plan.minSpread < 0 || plan.maxBlankRowShare < 0 || plan.maxBlankRowShare > 1 ||
        plan.minTemplates < 0 || (plan.maxTemplates >= 0 && plan.minTemplates > plan.maxTemplates))
        std::abort();
    const auto &match = plan.referenceMatch;
    if (match.asked && ((match.page >= 0) == !match.templateFile.empty() || match.minScore < 0 ||
                        !match.templateBytes.empty()))
        std::abort();
    if (plan.burn.asked) {
        if (plan.burn.file.empty() || plan.burn.sha256.size() != 64 || !plan.burn.image.empty() ||
            plan.burn.mode < 0 || plan.burn.mode > 255)
            std::abort();
        for (char c : plan.burn.sha256)
            if (!std::isxdigit(static_cast<unsigned char>(c)) ||
                std::isupper(static_cast<unsigned char>(c)))
                std::abort();
    }
    // The record parses back, apart from "source", which is not a key of a plan file.
    std::string record = plan.Json();
    const size_t source = record.find(",\"source\":");
    const size_t next = record.find(",\"image_quality\"");
    if (source == std::string::npos || next == std::string::npos)
        std::abort();
    record.erase(source, next - source);
    cli::TestPlan again;
    if (!cli::ParseTestPlan(record, again, error) || again.product != plan.product ||
        again.minMean != plan.minMean || again.maxMean != plan.maxMean ||
        again.minSpread != plan.minSpread || again.maxBlankRowShare != plan.maxBlankRowShare ||
        again.firmwareVersion != plan.firmwareVersion || again.minTemplates != plan.minTemplates ||
        again.maxTemplates != plan.maxTemplates || again.referenceMatch.asked != match.asked ||
        again.referenceMatch.page != match.page ||
        again.referenceMatch.templateFile != match.templateFile ||
        again.referenceMatch.minScore != match.minScore || again.burn.asked != plan.burn.asked ||
        again.burn.file != plan.burn.file || again.burn.sha256 != plan.burn.sha256 ||
        again.burn.mode != plan.burn.mode)
        std::abort();
    return 0;
}
