// Arbitrary text as a station test plan. A plan that is accepted keeps its limits in range and
// in order, and its record (TestPlan::Json) is JSON that parses back to the same plan.
#include "test_plan.h"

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
        again.maxTemplates != plan.maxTemplates)
        std::abort();
    return 0;
}
