// The station test's plan: the limits a product's modules must meet. A small JSON file:
//
//   {"product": "FPM-256",
//    "image_quality": {"min_mean": 20, "max_mean": 235, "min_spread": 20,
//                      "max_blank_row_share": 0.5},
//    "firmware_version": "VM 1.00",
//    "template_count": {"min": 0, "max": 0}}
//
// Every key may be left out (the default plan's value holds); an unknown key, a value of the
// wrong type or out of range is an error, so a misspelt limit never goes unnoticed.
#pragma once

#include <string>
#include <string_view>

namespace cli {

struct TestPlan {
    std::string product = "default"; // the plan's name, recorded with each result
    std::string source = "built-in"; // the file it came from
    double minMean = 20, maxMean = 235, minSpread = 20, maxBlankRowShare = 0.5;
    std::string firmwareVersion; // the information page's software version; empty: any
    long long minTemplates = 0, maxTemplates = -1; // -1: no upper limit

    // The plan as one JSON object (the record of what a result was measured against).
    std::string Json() const;
    // The image-quality limits for people: "mean 20 to 235, spread at least 20, ...".
    std::string QualityText() const;
};

// Plan files are small; anything larger is refused before it is parsed.
constexpr size_t kMaxPlanBytes = 64 * 1024;

// Parses a plan; on failure returns false with a one-line reason.
bool ParseTestPlan(std::string_view text, TestPlan &plan, std::string &error);

// Reads and parses the file ("-" for standard input).
bool LoadTestPlan(const std::string &path, TestPlan &plan, std::string &error);

} // namespace cli
