// The station test's plan: the limits a product's modules must meet. A small JSON file:
//
//   {"product": "FPM-256",
//    "image_quality": {"min_mean": 20, "max_mean": 235, "min_spread": 20,
//                      "max_blank_row_share": 0.5},
//    "firmware_version": "VM 1.00",
//    "template_count": {"min": 0, "max": 0},
//    "reference_match": {"template_file": "golden.dat", "min_score": 80},
//    "burn": {"file": "fw-1.01.bin", "sha256": "<64 hexadecimal digits>", "mode": 1}}
//
// The last two ask for optional steps: a finger matched against a reference template (a page of
// the module or a character file), and a firmware burn of an image whose SHA-256 must be the
// one given. Every key may be left out (the default plan's value holds); an unknown key, a value of
// the wrong type or out of range is an error, so a misspelt limit never goes unnoticed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct TestPlan {
    std::string product = "default"; // the plan's name, recorded with each result
    std::string source = "built-in"; // the file it came from
    double minMean = 20, maxMean = 235, minSpread = 20, maxBlankRowShare = 0.5;
    std::string firmwareVersion; // the information page's software version; empty: any
    long long minTemplates = 0, maxTemplates = -1; // -1: no upper limit

    // "reference_match": a finger compared with a reference template.
    struct ReferenceMatch {
        bool asked = false;
        long long page = -1;      // a page of the module's library, or -1
        std::string templateFile; // else a character file (one template of 512 or 1024 bytes)
        long long minScore = 50;  // the match command's own pass score by default
        std::vector<uint8_t> templateBytes; // the file's bytes, read with the plan
    } referenceMatch;

    // "burn": a firmware image burned into the module.
    struct Burn {
        bool asked = false;
        std::string file;
        std::string sha256;         // lower-case hexadecimal
        long long mode = 1;         // the online update
        std::vector<uint8_t> image; // the file's bytes, read and checked with the plan
    } burn;

    // The plan as one JSON object (the record of what a result was measured against).
    std::string Json() const;
    // The image-quality limits for people: "mean 20 to 235, spread at least 20, ...".
    std::string QualityText() const;
};

// Plan files are small; anything larger is refused before it is parsed.
constexpr size_t kMaxPlanBytes = 64 * 1024;

// Parses a plan; on failure returns false with a one-line reason.
bool ParseTestPlan(std::string_view text, TestPlan &plan, std::string &error);

// Reads and parses the file ("-" for standard input). The files the plan names (a reference
// template, a firmware image) are read as well, relative to the plan's folder, and the image's
// SHA-256 is checked: what would fail later fails here, before the module is opened.
bool LoadTestPlan(const std::string &path, TestPlan &plan, std::string &error);

} // namespace cli
