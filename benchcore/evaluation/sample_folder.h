// The samples of a collected folder. The sample collection dialog names each image by its finger
// number f (five or more digits) followed by its sample index s (one digit): "ffffffs.bmp".
#pragma once

#include <string>
#include <vector>

namespace benchcore::evaluation {

struct Sample {
    long long finger = 0;
    int index = 0;    // 0..9
    std::string name; // the file name without ".bmp", e.g. "000013"
    std::string path; // folder + "/" + file name
};

struct SampleFolder {
    std::string folder;
    int samplesPerFinger = 0;
    // Ordered by finger, then by sample index; one entry per (finger, index).
    std::vector<Sample> samples;
    // Names "%05lld%d" of the samples 0..samplesPerFinger-1 that a present finger lacks.
    std::vector<std::string> missing;
    // Files named like samples that are not used: a second name for a (finger, index) already
    // taken (e.g. "0000013.bmp" beside "000013.bmp"), or an index at or beyond samplesPerFinger.
    std::vector<std::string> ignored;

    int fingerCount() const;
};

// A finger's number as sample names begin with it: "%05lld".
std::string FingerName(long long finger);

// The name the collection dialog gives sample `index` of `finger`.
std::string SampleName(long long finger, int index);

// Parses a file name "ffffffs.bmp" (at least six digits, at most 18); false for anything else.
bool ParseSampleName(const std::string &fileName, long long &finger, int &index);

// Reads the folder. samplesPerFinger 1..10, or 0 to take one more than the highest sample index
// found. Returns false with a reason when the folder cannot be read or holds no sample.
bool ScanSampleFolder(const std::string &folder, int samplesPerFinger, SampleFolder &out,
                      std::string &error);

} // namespace benchcore::evaluation
